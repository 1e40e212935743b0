#include "formats/xls_writer.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rovozo::xls {

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kDatemode = 0x0022,
                        kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kBoundsheet = 0x0085,
                        kSst = 0x00FC, kExtsst = 0x00FF, kContinue = 0x003C, kDimensions = 0x0200, kNumber = 0x0203,
                        kLabelSst = 0x00FD, kWindow2 = 0x023E;
constexpr int kMaxRecordData = 8224;

// Cell formats: the 15 style XFs come first, then the cell XFs we use.
constexpr std::uint16_t kXfGeneral = 15, kXfBold = 16, kXfTime = 17, kXfBoldTime = 18;
constexpr std::uint16_t kTimeFormat = 164;  // first user-defined number format index

void put8(QByteArray& b, unsigned v) { b.append(static_cast<char>(v & 0xFF)); }
void put16(QByteArray& b, unsigned v) {
    put8(b, v);
    put8(b, v >> 8);
}
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putDouble(QByteArray& b, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    put32(b, static_cast<std::uint32_t>(bits));
    put32(b, static_cast<std::uint32_t>(bits >> 32));
}
void patch32(QByteArray& b, qsizetype at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void record(QByteArray& out, std::uint16_t type, const QByteArray& data) {
    put16(out, type);
    put16(out, static_cast<unsigned>(data.size()));
    out.append(data);
}

bool needsWide(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

void putChars(QByteArray& b, const QString& s, qsizetype from, qsizetype count, bool wide) {
    for (qsizetype i = from; i < from + count; ++i) {
        if (wide)
            put16(b, s[i].unicode());
        else
            put8(b, s[i].unicode());
    }
}

// Strings with an 8-bit length (font and sheet names) or a 16-bit length (formats).
enum class LengthField { Byte, Word };
QByteArray lengthString(const QString& s, LengthField length) {
    QByteArray b;
    bool wide = needsWide(s);
    if (length == LengthField::Byte)
        put8(b, static_cast<unsigned>(s.size()));
    else
        put16(b, static_cast<unsigned>(s.size()));
    put8(b, wide ? 1 : 0);
    putChars(b, s, 0, s.size(), wide);
    return b;
}

QByteArray bof(unsigned substream) {
    QByteArray b;
    put16(b, 0x0600);     // BIFF8
    put16(b, substream);  // 0x0005 globals, 0x0010 worksheet
    put16(b, 0x0DBB);     // build
    put16(b, 0x07CC);     // year
    put32(b, 0);
    put32(b, 0x00000006);
    return b;
}

QByteArray font(bool bold) {
    QByteArray b;
    put16(b, 200);                // 10 pt
    put16(b, bold ? 0x0001 : 0);  // the old bold bit, still read by some readers
    put16(b, 0x7FFF);             // automatic colour
    put16(b, bold ? 700 : 400);
    put16(b, 0);  // no super/subscript
    put8(b, 0);   // no underline
    put8(b, 0);   // family
    put8(b, 0);   // character set
    put8(b, 0);
    b.append(lengthString(QStringLiteral("Arial"), LengthField::Byte));
    return b;
}

QByteArray xf(std::uint16_t fontIndex, std::uint16_t format, bool style) {
    QByteArray b;
    put16(b, fontIndex);
    put16(b, format);
    put16(b, style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
    put8(b, 0x20);                      // bottom-aligned, general
    put8(b, 0);
    put8(b, 0);
    put8(b, style ? 0x00 : 0x0C);  // cell XFs carry their own font and format
    put32(b, 0);                   // no borders
    put32(b, 0);
    put16(b, 0x20C0);  // default pattern colours
    return b;
}

struct SstResult {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;  // stream offset, offset in record
    int perBucket = 8;
};

// Writes SST and its CONTINUE records into `out`. A string that does not fit the
// current record goes on in a CONTINUE record that starts with the string's flags.
SstResult writeSst(QByteArray& out, const std::vector<QString>& strings, std::uint32_t totalRefs) {
    SstResult res;
    res.perBucket = std::max<int>(8, static_cast<int>(strings.size() / 128) + 1);
    QByteArray data;
    std::uint16_t type = kSst;
    qsizetype recordStart = out.size();
    auto flush = [&] {
        record(out, type, data);
        data.clear();
        type = kContinue;
        recordStart = out.size();
    };
    put32(data, totalRefs);
    put32(data, static_cast<std::uint32_t>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
        const QString& s = strings[i];
        bool wide = needsWide(s);
        int charBytes = wide ? 2 : 1;
        if (kMaxRecordData - data.size() < 3 + (s.isEmpty() ? 0 : charBytes)) flush();
        if (i % static_cast<size_t>(res.perBucket) == 0)
            res.buckets.emplace_back(static_cast<std::uint32_t>(recordStart + 4 + data.size()),
                                     static_cast<std::uint16_t>(4 + data.size()));
        put16(data, static_cast<unsigned>(s.size()));
        put8(data, wide ? 1 : 0);
        qsizetype done = 0;
        while (done < s.size()) {
            qsizetype room = (kMaxRecordData - data.size()) / charBytes;
            if (room == 0) {
                flush();
                put8(data, wide ? 1 : 0);
                continue;
            }
            qsizetype n = std::min(room, s.size() - done);
            putChars(data, s, done, n, wide);
            done += n;
        }
    }
    record(out, type, data);
    return res;
}

}  // namespace

Workbook::Workbook(QString sheetName) : sheetName_(std::move(sheetName)) {
    if (sheetName_.isEmpty() || sheetName_.size() > 31) throw XlsError("invalid sheet name");
}

void Workbook::add(int row, int col, Kind kind, double number, const QString& text, bool bold) {
    if (row < 0 || row >= MaxRows || col < 0 || col >= MaxCols) throw XlsError("cell position outside the worksheet");
    cells_.push_back({row, col, kind, bold, number, text, cells_.size()});
}

void Workbook::setText(int row, int col, const QString& text, bool bold) {
    if (text.size() > 32767) throw XlsError("text longer than a cell can hold");
    add(row, col, Kind::Text, 0.0, text, bold);
}

void Workbook::setNumber(int row, int col, double value, bool bold) { add(row, col, Kind::Number, value, {}, bold); }

void Workbook::setTime(int row, int col, double dayFraction, bool bold) {
    add(row, col, Kind::Time, dayFraction, {}, bold);
}

QByteArray Workbook::toBytes() const {
    // Cells in row-major order; of two values for one cell the later one wins.
    std::vector<const Cell*> cells;
    cells.reserve(cells_.size());
    for (const Cell& c : cells_) cells.push_back(&c);
    std::sort(cells.begin(), cells.end(), [](const Cell* a, const Cell* b) {
        if (a->row != b->row) return a->row < b->row;
        if (a->col != b->col) return a->col < b->col;
        return a->order < b->order;
    });
    std::vector<const Cell*> unique;
    unique.reserve(cells.size());
    for (const Cell* c : cells) {
        if (!unique.empty() && unique.back()->row == c->row && unique.back()->col == c->col)
            unique.back() = c;
        else
            unique.push_back(c);
    }
    std::erase_if(unique, [](const Cell* c) { return c->kind == Kind::Text && c->text.isEmpty(); });

    // Shared strings.
    std::vector<QString> strings;
    QHash<QString, std::uint32_t> stringIndex;
    std::vector<std::uint32_t> cellString(unique.size(), 0);
    std::uint32_t refs = 0;
    for (size_t i = 0; i < unique.size(); ++i) {
        if (unique[i]->kind != Kind::Text) continue;
        auto it = stringIndex.find(unique[i]->text);
        if (it == stringIndex.end()) {
            it = stringIndex.insert(unique[i]->text, static_cast<std::uint32_t>(strings.size()));
            strings.push_back(unique[i]->text);
        }
        cellString[i] = *it;
        ++refs;
    }

    // Workbook globals.
    QByteArray g;
    record(g, kBof, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200);
        record(g, kCodepage, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x3A98);
        put16(d, 0x2328);
        put16(d, 0x0038);
        put16(d, 0);
        put16(d, 0);
        put16(d, 1);
        put16(d, 0x0258);
        record(g, kWindow1, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        record(g, kDatemode, d);
    }
    // Font index 4 does not exist in BIFF: four fonts are enough (0 normal, 1 bold).
    record(g, kFont, font(false));
    record(g, kFont, font(true));
    record(g, kFont, font(false));
    record(g, kFont, font(false));
    {
        QByteArray d;
        put16(d, kTimeFormat);
        d.append(lengthString(QStringLiteral("hh:mm:ss"), LengthField::Word));
        record(g, kFormat, d);
    }
    for (int i = 0; i < 15; ++i) record(g, kXf, xf(0, 0, true));
    record(g, kXf, xf(0, 0, false));            // 15 general
    record(g, kXf, xf(1, 0, false));            // 16 bold
    record(g, kXf, xf(0, kTimeFormat, false));  // 17 time
    record(g, kXf, xf(1, kTimeFormat, false));  // 18 bold time
    {
        QByteArray d;
        put16(d, 0x8000);
        put8(d, 0);
        put8(d, 0xFF);
        record(g, kStyle, d);
    }
    qsizetype sheetOffsetAt;
    {
        QByteArray d;
        put32(d, 0);  // patched below
        put8(d, 0);   // visible
        put8(d, 0);   // worksheet
        d.append(lengthString(sheetName_, LengthField::Byte));
        sheetOffsetAt = g.size() + 4;
        record(g, kBoundsheet, d);
    }
    SstResult sst = writeSst(g, strings, refs);
    {
        QByteArray d;
        put16(d, static_cast<unsigned>(sst.perBucket));
        for (auto [offset, inRecord] : sst.buckets) {
            put32(d, offset);
            put16(d, inRecord);
            put16(d, 0);
        }
        record(g, kExtsst, d);
    }
    record(g, kEof, {});
    patch32(g, sheetOffsetAt, static_cast<std::uint32_t>(g.size()));

    // The worksheet.
    QByteArray& s = g;
    record(s, kBof, bof(0x0010));
    {
        QByteArray d;
        if (unique.empty()) {
            put32(d, 0);
            put32(d, 0);
            put16(d, 0);
            put16(d, 0);
        } else {
            int lastCol = 0;
            for (const Cell* c : unique) lastCol = std::max(lastCol, c->col);
            int firstCol = lastCol;
            for (const Cell* c : unique) firstCol = std::min(firstCol, c->col);
            put32(d, static_cast<std::uint32_t>(unique.front()->row));
            put32(d, static_cast<std::uint32_t>(unique.back()->row + 1));
            put16(d, static_cast<unsigned>(firstCol));
            put16(d, static_cast<unsigned>(lastCol + 1));
        }
        put16(d, 0);
        record(s, kDimensions, d);
    }
    s.reserve(s.size() + static_cast<qsizetype>(unique.size()) * 18 + 64);
    for (size_t i = 0; i < unique.size(); ++i) {
        const Cell& c = *unique[i];
        QByteArray d;
        put16(d, static_cast<unsigned>(c.row));
        put16(d, static_cast<unsigned>(c.col));
        if (c.kind == Kind::Text) {
            put16(d, c.bold ? kXfBold : kXfGeneral);
            put32(d, cellString[i]);
            record(s, kLabelSst, d);
        } else {
            std::uint16_t x = c.kind == Kind::Time ? (c.bold ? kXfBoldTime : kXfTime) : (c.bold ? kXfBold : kXfGeneral);
            put16(d, x);
            putDouble(d, c.number);
            record(s, kNumber, d);
        }
    }
    {
        QByteArray d;
        put16(d, 0x06B6);  // gridlines, headers, zeros, active, selected
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x40);
        put16(d, 0);
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
        record(s, kWindow2, d);
    }
    record(s, kEof, {});
    return compoundFile(QStringLiteral("Workbook"), g);
}

QByteArray compoundFile(const QString& streamName, QByteArray stream) {
    constexpr std::uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC,
                            kNoStream = 0xFFFFFFFF;
    constexpr int kSector = 512, kPerFat = kSector / 4, kHeaderDifat = 109;
    if (streamName.isEmpty() || streamName.size() > 31) throw XlsError("invalid stream name");
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    if (stream.size() > 0x7FFFFFFF - 0x100000) throw XlsError("workbook too large");
    const std::uint32_t streamSize = static_cast<std::uint32_t>(stream.size());
    const std::uint32_t streamSectors = (streamSize + kSector - 1) / kSector;

    // Sector layout: stream, one directory sector, FAT sectors, DIFAT sectors.
    std::uint32_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        std::uint32_t total = streamSectors + 1 + fatSectors + difatSectors;
        std::uint32_t needFat = (total + kPerFat - 1) / kPerFat;
        std::uint32_t needDifat = needFat > kHeaderDifat ? (needFat - kHeaderDifat + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const std::uint32_t dirSector = streamSectors;
    const std::uint32_t firstFat = dirSector + 1;
    const std::uint32_t firstDifat = firstFat + fatSectors;
    const std::uint32_t totalSectors = firstDifat + difatSectors;

    std::vector<std::uint32_t> fat(static_cast<size_t>(fatSectors) * kPerFat, kFree);
    for (std::uint32_t i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (std::uint32_t i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSect;
    for (std::uint32_t i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifSect;

    QByteArray out;
    out.reserve(static_cast<qsizetype>(totalSectors + 1) * kSector);
    // Header.
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    out.append(reinterpret_cast<const char*>(magic), 8);
    out.append(QByteArray(16, '\0'));  // class id
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);  // little-endian
    put16(out, 9);       // 512-byte sectors
    put16(out, 6);       // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    put32(out, 0);  // directory sectors (always 0 in version 3)
    put32(out, fatSectors);
    put32(out, dirSector);
    put32(out, 0);
    put32(out, 4096);  // mini stream cut-off
    put32(out, kEndOfChain);
    put32(out, 0);
    put32(out, difatSectors ? firstDifat : kEndOfChain);
    put32(out, difatSectors);
    for (std::uint32_t i = 0; i < kHeaderDifat; ++i) put32(out, i < fatSectors ? firstFat + i : kFree);

    // Stream sectors.
    out.append(stream);
    if (stream.size() % kSector) out.append(QByteArray(kSector - stream.size() % kSector, '\0'));

    // Directory: root entry, the stream, two empty entries.
    auto entry = [&](const QString& name, int type, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        QByteArray e;
        for (QChar ch : name) put16(e, ch.unicode());
        put16(e, 0);
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, name.isEmpty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
        put8(e, static_cast<unsigned>(type));
        put8(e, 1);  // black
        put32(e, kNoStream);
        put32(e, kNoStream);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));  // class id, state bits, times
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        out.append(e);
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(streamName, 2, kNoStream, 0, streamSize);
    entry(QString(), 0, kNoStream, 0, 0);
    entry(QString(), 0, kNoStream, 0, 0);

    for (std::uint32_t v : fat) put32(out, v);
    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        for (std::uint32_t k = 0; k < 127; ++k) {
            std::uint32_t fatNo = kHeaderDifat + d * 127 + k;
            put32(out, fatNo < fatSectors ? firstFat + fatNo : kFree);
        }
        put32(out, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    return out;
}

}  // namespace rovozo::xls
