#pragma once
// Start-up, link and unlink, exit, the USB-lost reaction and the clock button.
//
// The INI file "rovozo.ini" in the program folder keeps the link settings in six
// one-key sections. A file whose ComPort is not "0".."4", whose ProductId is not a
// 16-bit number or whose Tabs is not 1 or 2 (or that cannot be read at all) is treated
// like a missing file: the instrument is searched for again and a good file replaces
// it once it is found; the rejected file is kept beside it as "rovozo.ini.bad".
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace rovozo {

class AppContext;

class Startup {
public:
    explicit Startup(AppContext& ctx);
    // Runs once when the window is created. Returns false when start-up ended the
    // program (terminator->endProgram() has been called); the window must not open.
    bool Form_Load();
    void cmdBttn_Click(int index);  // 0 link/unlink, 1 exit
    void usbLost();
    void Form_QueryUnload();        // asks to save a serial link as default, then ends
    void cmdClock_Click();

    // The product ids tried at a first start, in this order.
    static constexpr std::uint16_t ProductIds[4] = {0xE001, 0xE002, 0xE003, 0xE004};
    // Tabs for a model identifier (blanks trimmed); nothing for an unknown model.
    static std::optional<int> tabsForModel(const QString& modelId);
    // The leading number of a text ("-8189", " 2x" -> 2), as INI values have always
    // been read; nothing when the text does not start with a number.
    static std::optional<long long> leadingNumber(const QString& text);
    // The clock command for a local date and time: "SCKyy-MM-dd HH:mm:ss".
    static QString clockCommand(const QDateTime& now);

    bool linked() const;

private:
    struct IniValues {
        QString caption, modelId, tabs, comPort, baudRate;
        std::int16_t productId = 0;
        int tabCount = 0;
    };
    bool firstStart();
    bool writeIni();
    std::optional<IniValues> readIni() const;
    void applySettings(const IniValues& v);
    void endWith(const QString& text);
    void link();
    void unlink();
    void exitProgram();
    void showSerialLink();
    bool searchSerial();
    void setPanelsEnabled(bool enabled);

    AppContext& ctx_;
};

}  // namespace rovozo
