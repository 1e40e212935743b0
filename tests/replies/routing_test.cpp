// Token frames taken from the receive buffer by the command channel reach the
// interpreter in frame order, the last token carrying the frame's ETX.
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "replies/reply_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

class Routed : public ReplyTest {
protected:
    void receive(const QByteArray& content) {
        const QByteArray bytes = '\x02' + content + '\x03';
        ASSERT_LE(bytes.size(), ChannelState::RxBufSize);
        std::copy(bytes.begin(), bytes.end(), ctx.ch.RxBuf.begin());
        ctx.ch.RxCnt = static_cast<int>(bytes.size());
        ctx.ch.RxUpdate = false;
        ctx.router->procRxd();
    }
};

TEST_F(Routed, TabSwitchAnswerUpdatesTheWindow) {
    receive("vda:52,vdb:41,vpa:29,vpb:51,hdv:05,hpo:05,trg:25,dfn:10,sts:10");
    EXPECT_EQ(f.lblSinf[0].caption(), "A:0.2V");
    EXPECT_EQ(f.lblSinf[1].caption(), "B:0.1V");
    EXPECT_EQ(f.posDV[0].top(), 930);
    EXPECT_EQ(f.lblHd.caption(), "50uS");
    EXPECT_EQ(f.lblSinf[4].caption(), "CHB");
    EXPECT_EQ(f.SSTab1.tab(), 1);
    EXPECT_EQ(f.cmbDmod.listIndex(), 0);
    EXPECT_EQ(f.chkLog1.caption(), "Stop");  // "sts" saw the tab "dfn" selected
    EXPECT_FALSE(ctx.ch.RxUpdate);
}

TEST_F(Routed, ModelOfFiveCharactersKeepsTheEtx) {
    receive("sid:Rovozo,sim:R7830");
    EXPECT_EQ(f.frmMain.caption(), "Rovozo");
    EXPECT_EQ(ctx.link.ModelId, "R7830" + Etx);
}

TEST_F(Routed, SingleDigitCodeBeforeEtxFailsOnlyTheLastToken) {
    receive("hpo:7,hpo:5");
    EXPECT_EQ(f.markT.left(), (7 - 2) * 30 + 500);
    EXPECT_EQ(failures(), 1);
}

}  // namespace
