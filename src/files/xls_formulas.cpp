#include "files/xls_formulas.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace rovozo::xls {

namespace {

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// ---- the compound file: sectors, chains and the directory ----

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::size_t HeaderBytes = 512;
constexpr std::size_t DirEntryBytes = 128;

class CompoundFile {
public:
    CompoundFile(const unsigned char* d, std::size_t n) : d_(d), n_(n) {}

    // The stream named `name` (ASCII, compared without regard to case), if the file
    // holds one that can be read whole.
    std::optional<std::vector<unsigned char>> stream(const char* name) {
        if (!readHeader() || !readFat() || !readDirectory()) return std::nullopt;
        for (std::size_t e = 0; e + DirEntryBytes <= dir_.size(); e += DirEntryBytes) {
            const unsigned char* entry = dir_.data() + e;
            if (entry[66] != 2 || !named(entry, name)) continue;
            const std::uint32_t start = le32(entry + 116);
            const std::uint32_t size = le32(entry + 120);
            if (size < miniCutoff_) return miniStream(start, size);
            return sectorChain(start, size);
        }
        return std::nullopt;
    }

private:
    bool readHeader() {
        static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (n_ < HeaderBytes || std::memcmp(d_, magic, 8) != 0) return false;
        const std::uint16_t shift = le16(d_ + 0x1E), miniShift = le16(d_ + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) return false;
        sectorBytes_ = std::size_t(1) << shift;
        miniBytes_ = std::size_t(1) << miniShift;
        miniCutoff_ = le32(d_ + 0x38);
        return true;
    }

    // Sector s, or nullptr when it lies (partly) outside the file.
    const unsigned char* sector(std::uint32_t s) const {
        const std::size_t at = (std::size_t(s) + 1) * sectorBytes_;
        if (s >= sectorsInFile() || at + sectorBytes_ > n_) return nullptr;
        return d_ + at;
    }
    std::size_t sectorsInFile() const { return n_ / sectorBytes_; }
    std::optional<std::vector<unsigned char>> sectorChain(std::uint32_t start, std::size_t size) const {
        return chain(start, size, fat_, sectorBytes_, sectorsInFile(), [this](std::uint32_t s) { return sector(s); });
    }

    bool readFat() {
        const std::uint32_t fatSectors = le32(d_ + 0x2C);
        if (fatSectors > sectorsInFile()) return false;
        std::vector<std::uint32_t> where;
        for (std::uint32_t i = 0; i < 109 && where.size() < fatSectors; ++i) where.push_back(le32(d_ + 0x4C + 4 * i));
        std::uint32_t difat = le32(d_ + 0x44);
        const std::size_t perDifat = sectorBytes_ / 4 - 1;
        for (std::size_t hops = 0; where.size() < fatSectors; ++hops) {
            const unsigned char* p = hops <= sectorsInFile() ? sector(difat) : nullptr;
            if (!p) return false;
            for (std::size_t i = 0; i < perDifat && where.size() < fatSectors; ++i) where.push_back(le32(p + 4 * i));
            difat = le32(p + 4 * perDifat);
        }
        fat_.reserve(where.size() * (sectorBytes_ / 4));
        for (std::uint32_t s : where) {
            const unsigned char* p = sector(s);
            if (!p) return false;
            for (std::size_t i = 0; i < sectorBytes_ / 4; ++i) fat_.push_back(le32(p + 4 * i));
        }
        return true;
    }

    bool readDirectory() {
        auto d = sectorChain(le32(d_ + 0x30), SIZE_MAX);
        if (!d || d->size() < DirEntryBytes) return false;
        dir_ = std::move(*d);
        return true;
    }

    // The bytes of the chain from `start` in `table`, at most `size` of them (the whole
    // chain for SIZE_MAX). Nothing when the chain leaves the table or the `units`
    // there are, comes back to a unit it passed, or ends before `size` bytes.
    template <typename Unit>
    std::optional<std::vector<unsigned char>> chain(std::uint32_t start, std::size_t size,
                                                    const std::vector<std::uint32_t>& table, std::size_t unitBytes,
                                                    std::size_t units, Unit unit) const {
        std::vector<unsigned char> out;
        std::vector<bool> seen(std::min(table.size(), units));
        std::uint32_t s = start;
        while (s != EndOfChain) {
            if (out.size() >= size) break;
            if (s >= seen.size() || seen[s]) return std::nullopt;
            seen[s] = true;
            const unsigned char* p = unit(s);
            if (!p) return std::nullopt;
            out.insert(out.end(), p, p + unitBytes);
            s = table[s];
            if (s == FreeSector) return std::nullopt;
        }
        if (size == SIZE_MAX) return out;
        if (out.size() < size) return std::nullopt;
        out.resize(size);
        return out;
    }

    std::optional<std::vector<unsigned char>> miniStream(std::uint32_t start, std::uint32_t size) {
        // The root entry's stream holds the small streams; the mini FAT chains them.
        const unsigned char* root = dir_.data();
        if (root[66] != 5) return std::nullopt;
        auto minis = sectorChain(le32(root + 116), le32(root + 120));
        auto miniFatBytes = sectorChain(le32(d_ + 0x3C), SIZE_MAX);
        if (!minis || !miniFatBytes) return std::nullopt;
        std::vector<std::uint32_t> miniFat;
        for (std::size_t i = 0; i + 4 <= miniFatBytes->size(); i += 4)
            miniFat.push_back(le32(miniFatBytes->data() + i));
        const std::vector<unsigned char>& m = *minis;
        return chain(start, size, miniFat, miniBytes_, m.size() / miniBytes_,
                     [&](std::uint32_t s) -> const unsigned char* {
                         const std::size_t at = std::size_t(s) * miniBytes_;
                         return at + miniBytes_ <= m.size() ? m.data() + at : nullptr;
                     });
    }

    static bool named(const unsigned char* entry, const char* name) {
        const std::size_t len = std::strlen(name);
        const std::uint16_t bytes = le16(entry + 64);
        if (bytes != (len + 1) * 2) return false;
        for (std::size_t i = 0; i < len; ++i) {
            const std::uint16_t c = le16(entry + 2 * i);
            auto lower = [](unsigned v) { return v >= 'A' && v <= 'Z' ? v + 32 : v; };
            if (lower(c) != lower(static_cast<unsigned char>(name[i]))) return false;
        }
        return true;
    }

    const unsigned char* d_;
    std::size_t n_;
    std::size_t sectorBytes_ = 512, miniBytes_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<unsigned char> dir_;
};

// ---- BIFF records ----

constexpr std::uint16_t RecFormula = 0x0006, RecEof = 0x000A, RecContinue = 0x003C, RecBoundSheet = 0x0085,
                        RecString = 0x0207, RecArray = 0x0221, RecTable = 0x0236, RecShrFmla = 0x04BC, RecBof = 0x0809;

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToUtf8(const std::vector<std::uint16_t>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
    return out;
}

const char* errorText(unsigned char code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR!";
    }
}

struct Record {
    std::uint16_t id;
    const unsigned char* data;
    std::size_t size;
};

class Records {
public:
    Records(const unsigned char* s, std::size_t n, std::size_t at) : s_(s), n_(n), at_(at) {}
    std::optional<Record> next() {
        if (at_ + 4 > n_ || at_ + 4 < at_) return std::nullopt;
        const std::uint16_t id = le16(s_ + at_), len = le16(s_ + at_ + 2);
        if (at_ + 4 + len > n_) return std::nullopt;
        Record r{id, s_ + at_ + 4, len};
        at_ += 4 + std::size_t(len);
        return r;
    }
    std::optional<Record> peek() const {
        Records copy = *this;
        return copy.next();
    }

private:
    const unsigned char* s_;
    std::size_t n_, at_;
};

// The text of a STRING record and the CONTINUE records behind it.
std::string readString(const Record& first, Records& rest, bool biff8) {
    if (first.size < 2) return {};
    std::size_t chars = le16(first.data);
    if (chars > MaxFormulaTextChars) chars = MaxFormulaTextChars;
    if (!biff8) {
        std::string out;
        for (std::size_t i = 0; i < chars && 2 + i < first.size; ++i) appendUtf8(out, first.data[2 + i]);
        return out;
    }
    std::vector<std::uint16_t> units;
    const unsigned char* p = first.data + 2;
    std::size_t left = first.size - 2;
    bool flagsRead = false;
    bool wide = false;
    for (;;) {
        // Each piece begins with its own flags byte: 8-bit or 16-bit characters.
        if (!flagsRead) {
            if (left < 1) break;
            wide = (*p & 1) != 0;
            ++p;
            --left;
            flagsRead = true;
        }
        const std::size_t width = wide ? 2 : 1;
        while (units.size() < chars && left >= width) {
            units.push_back(wide ? le16(p) : *p);
            p += width;
            left -= width;
        }
        if (units.size() >= chars) break;
        auto more = rest.peek();
        if (!more || more->id != RecContinue) break;
        rest.next();
        p = more->data;
        left = more->size;
        flagsRead = false;
    }
    return utf16ToUtf8(units);
}

// The stream position of the first sheet's BOF, from the globals' BOUNDSHEET records;
// the substream after the globals when there is none.
std::optional<std::size_t> firstSheet(const unsigned char* s, std::size_t n) {
    Records rs(s, n, 0);
    auto bof = rs.next();
    if (!bof || bof->id != RecBof) return std::nullopt;
    std::size_t after = 0;
    while (auto r = rs.next()) {
        if (r->id == RecBoundSheet && r->size >= 4) return le32(r->data);
        if (r->id == RecEof) {
            after = static_cast<std::size_t>(r->data + r->size - s);
            break;
        }
    }
    return after ? std::optional<std::size_t>(after) : std::nullopt;
}

}  // namespace

std::vector<FormulaResult> formulaResultsOfStream(const unsigned char* stream, std::size_t size, bool biff8) {
    std::vector<FormulaResult> out;
    auto start = firstSheet(stream, size);
    if (!start) return out;
    Records rs(stream, size, *start);
    auto bof = rs.next();
    if (!bof || bof->id != RecBof) return out;
    int depth = 1;          // an embedded chart has its own BOF .. EOF
    long pendingText = -1;  // index in `out` of a formula whose text follows
    while (depth > 0) {
        auto r = rs.next();
        if (!r) break;
        if (r->id == RecBof) {
            ++depth;
            continue;
        }
        if (r->id == RecEof) {
            --depth;
            continue;
        }
        if (depth != 1) continue;
        if (r->id == RecString) {
            if (pendingText >= 0) out[static_cast<std::size_t>(pendingText)].text = readString(*r, rs, biff8);
            pendingText = -1;
            continue;
        }
        if (r->id == RecShrFmla || r->id == RecArray || r->id == RecTable) continue;
        pendingText = -1;
        if (r->id != RecFormula || r->size < 20) continue;
        FormulaResult f;
        f.row = le16(r->data);
        f.col = le16(r->data + 2);
        const unsigned char* value = r->data + 6;
        if (le16(value + 6) != 0xFFFF) {
            f.type = FormulaResult::Type::Number;
            std::memcpy(&f.number, value, sizeof f.number);
        } else {
            switch (value[0]) {
            case 0:  // the text is in the STRING record that follows
                f.type = FormulaResult::Type::Text;
                pendingText = static_cast<long>(out.size());
                break;
            case 1:
                f.type = FormulaResult::Type::Text;
                f.text = value[2] ? "TRUE" : "FALSE";
                break;
            case 2:
                f.type = FormulaResult::Type::Text;
                f.text = errorText(value[2]);
                break;
            default: f.type = FormulaResult::Type::Empty; break;
            }
        }
        out.push_back(std::move(f));
    }
    // A text result whose STRING record never came is an empty text.
    for (auto& f : out)
        if (f.type == FormulaResult::Type::Text && f.text.empty()) f.type = FormulaResult::Type::Empty;
    return out;
}

std::vector<FormulaResult> formulaResults(const unsigned char* data, std::size_t size) {
    for (const auto& [name, biff8] : {std::pair{"Workbook", true}, std::pair{"Book", false}}) {
        CompoundFile cf(data, size);
        if (auto s = cf.stream(name)) return formulaResultsOfStream(s->data(), s->size(), biff8);
    }
    return {};
}

}  // namespace rovozo::xls
