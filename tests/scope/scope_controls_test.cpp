// The scope front panel: command texts, local effects and the two guards.
#include <gtest/gtest.h>

#include <functional>

#include "scope/scope_controls.h"
#include "scope_fixture.h"

namespace rovozo::test {
namespace {

struct ControlCase {
    const char* name;
    std::function<void(MainForm&)> act;
    QStringList expected;
    bool beeps = true;  // sent through transKcmd
};

class ScopeCommandTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ScopeCommandTest, SendsItsCommand) {
    ScopeFixture fx;
    const int beeps = fx.fakes.beeper.count;
    GetParam().act(fx.form());
    EXPECT_EQ(fx.sent(), GetParam().expected);
    EXPECT_EQ(fx.fakes.beeper.count - beeps, GetParam().beeps ? GetParam().expected.size() : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ScopeCommandTest,
    ::testing::Values(
        ControlCase{"VuA", [](MainForm& f) { f.cmdVu[0].click(); }, {"VDAup;VDA??"}},
        ControlCase{"VuB", [](MainForm& f) { f.cmdVu[1].click(); }, {"VDBup;VDB??"}},
        ControlCase{"VdA", [](MainForm& f) { f.cmdVd[0].click(); }, {"VDAdn;VDA??"}},
        ControlCase{"VdB", [](MainForm& f) { f.cmdVd[1].click(); }, {"VDBdn;VDB??"}},
        ControlCase{"AcOnOffA",
                    [](MainForm& f) {
                        f.chkVac[0].setValue(1);
                        f.chkVac[0].setValue(0);
                    },
                    {"VDAac;VDA??", "VDAdc;VDA??"}},
        ControlCase{"AcB", [](MainForm& f) { f.chkVac[1].setValue(1); }, {"VDBac;VDB??"}},
        ControlCase{"AutoA",
                    [](MainForm& f) {
                        f.chkVat[0].setValue(1);
                        f.chkVat[0].setValue(0);
                    },
                    {"VDAat;VDA??", "VDAmn;VDA??"}},
        ControlCase{"OnOffB",
                    [](MainForm& f) {
                        f.chkVof[1].setValue(1);
                        f.chkVof[1].setValue(0);
                    },
                    {"VDBon;VDB??", "VDBof;VDB??"}},
        ControlCase{"PosA21", [](MainForm& f) { f.sldPosV[0].setValue(21); }, {"VPA15;VPA??;TLV??"}},
        ControlCase{"PosA101", [](MainForm& f) { f.sldPosV[0].setValue(101); }, {"VPA65;VPA??;TLV??"}},
        ControlCase{"PosB21", [](MainForm& f) { f.sldPosV[1].setValue(21); }, {"VPB15;VPB??;TLV??"}},
        ControlCase{"TimeUp", [](MainForm& f) { f.cmdTud[0].click(); }, {"HDVup;HDV??"}},
        ControlCase{"TimeDown", [](MainForm& f) { f.cmdTud[1].click(); }, {"HDVdn;HDV??"}},
        ControlCase{"TimeAuto",
                    [](MainForm& f) {
                        f.chkHat.setValue(1);
                        f.chkHat.setValue(0);
                    },
                    {"HDVat;HDV??", "HDVmn;HDV??"},
                    false},
        ControlCase{"PosH3", [](MainForm& f) { f.sldPosH.setValue(3); }, {"HPO03;HPO??"}},
        ControlCase{"PosH122", [](MainForm& f) { f.sldPosH.setValue(122); }, {"HPO7A;HPO??"}},
        ControlCase{"TrigAuto",
                    [](MainForm& f) {
                        f.chkAt.setValue(1);
                        f.chkAt.setValue(0);
                    },
                    {"TRGat;TRG??", "TRGnr;TRG??"}},
        ControlCase{"Single",
                    [](MainForm& f) {
                        f.chkSgl.setValue(1);
                        f.chkSgl.setValue(0);
                    },
                    {"TRGso;STS??", "TRGsf;STS??"}},
        ControlCase{"SlopeTwice",
                    [](MainForm& f) {
                        f.cmdSlp.click();
                        f.cmdSlp.click();
                    },
                    {"TRGl-;TRG??", "TRGl+;TRG??"}},
        ControlCase{"SourceA", [](MainForm& f) { f.optTS[0].setValue(true); }, {"TRGsa;TRG??;TLV6F;TLV??"}},
        ControlCase{"SourceB",
                    [](MainForm& f) {
                        f.trgLvl.setValue(101);
                        f.optTS[1].setValue(true);
                    },
                    {"TLV9A;TLV??", "TRGsb;TRG??;TLV9A;TLV??"}},
        ControlCase{"SourceExt", [](MainForm& f) { f.optTS[2].setValue(true); }, {"TRGse;TRG??;TLV6F;TLV??"}},
        ControlCase{"SourceAgain",
                    [](MainForm& f) {
                        f.optTS[2].setValue(true);
                        f.optTS[2].userClick();
                    },
                    {"TRGse;TRG??;TLV6F;TLV??", "TRGse;TRG??;TLV6F;TLV??"}},
        ControlCase{"Level101", [](MainForm& f) { f.trgLvl.setValue(101); }, {"TLV9A;TLV??"}},
        ControlCase{"Level193", [](MainForm& f) { f.trgLvl.setValue(193); }, {"TLV3E;TLV??"}},
        ControlCase{"FunFirst", [](MainForm& f) { f.cmbFun.setListIndex(0); }, {"DFN00;DFN??;VDA??;VDB??"}},
        ControlCase{"FunDuty", [](MainForm& f) { f.cmbFun.setListIndex(7); }, {"DFN07;DFN??;VDA??;VDB??"}},
        ControlCase{"FunDwell",
                    [](MainForm& f) {
                        while (f.cmbFun.listCount() < 9) f.cmbFun.addItem("Dwell");
                        f.cmbFun.setListIndex(8);
                    },
                    {"DFN08;DFN??;VDA??;VDB??"}},
        ControlCase{"FunHexIndex",
                    [](MainForm& f) {
                        while (f.cmbFun.listCount() < 11) f.cmbFun.addItem("x");
                        f.cmbFun.setListIndex(10);
                    },
                    {"DFN0A;DFN??;VDA??;VDB??"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScopeControlsLocal, SourceExtHidesTriggerMarkerAndOthersShowIt) {
    ScopeFixture fx;
    fx.form().optTS[2].setValue(true);
    EXPECT_FALSE(fx.form().posT.visible());
    fx.form().optTS[1].setValue(true);
    EXPECT_TRUE(fx.form().posT.visible());
}

TEST(ScopeControlsLocal, IndicatorCaptionColours) {
    ScopeFixture fx;
    auto& f = fx.form();
    for (CheckBox* box : {&f.chkVat[0], &f.chkVof[1], &f.chkSgl}) {
        box->setValue(1);
        EXPECT_EQ(box->foreColor(), colors::Red) << box->name.toStdString();
        box->setValue(0);
        EXPECT_EQ(box->foreColor(), colors::ButtonText) << box->name.toStdString();
    }
}

TEST(ScopeControlsLocal, HexArgumentsArePaddedUpperCase) {
    EXPECT_EQ(ScopeControls::hex2(0), "00");
    EXPECT_EQ(ScopeControls::hex2(10), "0A");
    EXPECT_EQ(ScopeControls::hex2(122), "7A");
    EXPECT_EQ(ScopeControls::hex2(255), "FF");
}

// Every sending action of the panel, to run under the guards.
const std::vector<std::pair<const char*, std::function<void(MainForm&)>>>& allActions() {
    static const std::vector<std::pair<const char*, std::function<void(MainForm&)>>> actions = {
        {"cmdVu", [](MainForm& f) { f.cmdVu[0].click(); }},
        {"cmdVd", [](MainForm& f) { f.cmdVd[1].click(); }},
        {"chkVac", [](MainForm& f) { f.chkVac[0].setValue(1); }},
        {"chkVat", [](MainForm& f) { f.chkVat[1].setValue(1); }},
        {"chkVof", [](MainForm& f) { f.chkVof[1].setValue(1); }},
        {"sldPosV", [](MainForm& f) { f.sldPosV[0].setValue(50); }},
        {"cmdTud", [](MainForm& f) { f.cmdTud[0].click(); }},
        {"chkHat", [](MainForm& f) { f.chkHat.setValue(1); }},
        {"sldPosH", [](MainForm& f) { f.sldPosH.setValue(60); }},
        {"chkAt", [](MainForm& f) { f.chkAt.setValue(1); }},
        {"chkSgl", [](MainForm& f) { f.chkSgl.setValue(1); }},
        {"cmdSlp", [](MainForm& f) { f.cmdSlp.click(); }},
        {"optTS", [](MainForm& f) { f.optTS[2].setValue(true); }},
        {"trgLvl", [](MainForm& f) { f.trgLvl.setValue(150); }},
        {"cmbFun", [](MainForm& f) { f.cmbFun.setListIndex(3); }},
    };
    return actions;
}

enum class Guard { RxUpdate, MemoryLoad };

class ScopeGuardTest : public ::testing::TestWithParam<Guard> {};

TEST_P(ScopeGuardTest, NothingIsSentAndNoLocalEffect) {
    for (const auto& [name, act] : allActions()) {
        ScopeFixture fx;
        auto& f = fx.form();
        if (GetParam() == Guard::MemoryLoad) f.chkMld.setValue(1);
        fx.sent().clear();
        const int beeps = fx.fakes.beeper.count;
        if (GetParam() == Guard::RxUpdate) fx.ctx->ch.RxUpdate = true;
        act(f);
        fx.ctx->ch.RxUpdate = false;
        EXPECT_TRUE(fx.sent().isEmpty()) << name << ": " << fx.sent().join("|").toStdString();
        EXPECT_EQ(fx.fakes.beeper.count, beeps) << name;
        EXPECT_EQ(f.cmdSlp.caption(), "+") << name;
        EXPECT_TRUE(f.posT.visible()) << name;
        EXPECT_EQ(f.chkVof[1].foreColor(), colors::ButtonText) << name;
        EXPECT_EQ(f.chkVat[1].foreColor(), colors::ButtonText) << name;
        EXPECT_EQ(f.chkSgl.foreColor(), colors::ButtonText) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Guards, ScopeGuardTest, ::testing::Values(Guard::RxUpdate, Guard::MemoryLoad));

TEST(ScopeGuard, MemoryLoadKeepsTheUsersToggle) {
    ScopeFixture fx;
    fx.form().chkMld.setValue(1);
    fx.sent().clear();
    fx.form().chkVof[1].userClick();
    EXPECT_EQ(fx.form().chkVof[1].value(), 1);
    EXPECT_TRUE(fx.sent().isEmpty());
}

struct SliderDesign {
    Slider MainForm::*single;
    int index;  // -1: `single`; else sldPosV(index)
    bool vertical;
    int min, max, value;
    const char* toolTip;
};

TEST(ScopeSliders, DesignValues) {
    ScopeFixture fx;
    auto& f = fx.form();
    const SliderDesign table[] = {
        {nullptr, 0, true, 21, 101, 41, "CHA Position"},
        {nullptr, 1, true, 21, 101, 81, "CHB Position"},
        {&MainForm::sldPosH, -1, false, 3, 122, 5, "Horizontal Position"},
        {&MainForm::trgLvl, -1, true, 101, 193, 144, "Trigger Level"},
    };
    for (const auto& d : table) {
        const Slider& s = d.index >= 0 ? f.sldPosV[static_cast<size_t>(d.index)] : f.*d.single;
        EXPECT_EQ(s.vertical, d.vertical) << d.toolTip;
        EXPECT_EQ(s.min(), d.min) << d.toolTip;
        EXPECT_EQ(s.max(), d.max) << d.toolTip;
        EXPECT_EQ(s.value(), d.value) << d.toolTip;
        EXPECT_EQ(s.smallChange, 1) << d.toolTip;
        EXPECT_EQ(s.largeChange, 5) << d.toolTip;
        EXPECT_EQ(s.toolTip, d.toolTip);
    }
}

}  // namespace
}  // namespace rovozo::test
