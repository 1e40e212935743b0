#include "files/xls_reader.h"

#include "files/xls_formulas.h"

#include <QFile>

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROVOZO_XLS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ROVOZO_XLS_ASAN 1
#endif
#ifdef ROVOZO_XLS_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace rovozo::xls {

namespace {

// Child exit codes: 0 done, 1..99 a FreeXL error (negated), anything else a failure.
constexpr int kChildCrashed = 120;
constexpr int kChildPipeFailed = 121;
constexpr std::uint32_t kEndMark = 0xFFFFFFFF;
constexpr qsizetype kMaxTransfer = 512LL * 1024 * 1024;

// ---- child side: plain C++, no Qt, only _exit ----

struct PipeWriter {
    int fd;
    std::string buf;
    bool ok = true;
    void flush() {
        size_t done = 0;
        while (ok && done < buf.size()) {
            ssize_t n = ::write(fd, buf.data() + done, buf.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
        buf.clear();
    }
    void raw(const void* p, size_t n) {
        buf.append(static_cast<const char*>(p), n);
        if (buf.size() > 1 << 16) flush();
    }
    void u32(std::uint32_t v) { raw(&v, 4); }
};

#ifdef ROVOZO_XLS_ASAN
[[noreturn]] void childDeath() { _exit(kChildCrashed); }
#endif

// Cell kinds on the pipe: those of CellValue::Kind, with a flag for a formula's result.
constexpr std::uint8_t KindNumber = 1, KindText = 2, KindLast = 5, FromFormula = 0x80;
// Workbooks larger than this are read without their formula results.
constexpr off_t kMaxFormulaScanBytes = 256LL * 1024 * 1024;

std::uint64_t cellKey(std::uint64_t row, std::uint64_t col) { return row << 16 | col; }

std::unordered_map<std::uint64_t, FormulaResult> readFormulas(const char* path) {
    std::unordered_map<std::uint64_t, FormulaResult> out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st {};
    std::vector<unsigned char> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFormulaScanBytes) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    for (auto& f : formulaResults(bytes.data(), bytes.size())) out[cellKey(f.row, f.col)] = std::move(f);
    return out;
}

[[noreturn]] void runChild(const char* path, int fd) {
    // Sanitizer reports of the library's faults stay in the child.
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 2);
#ifdef ROVOZO_XLS_ASAN
    __sanitizer_set_death_callback(+[] { childDeath(); });
#endif
    const void* h = nullptr;
    int rc = freexl_open(path, &h);
    if (rc == FREEXL_OK) {
        unsigned int sheets = 0;
        if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
            rc = FREEXL_BIFF_ILLEGAL_SHEET_INDEX;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (rc == FREEXL_OK) rc = freexl_select_active_worksheet(h, 0);
    const std::unordered_map<std::uint64_t, FormulaResult> formulas =
        rc == FREEXL_OK ? readFormulas(path) : decltype(formulas){};
    if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(h, &rows, &cols);
    if (rc != FREEXL_OK) _exit(rc < 0 && rc > -100 ? -rc : kChildCrashed);

    PipeWriter w{fd, {}};
    w.u32(rows);
    w.u32(cols);
    const unsigned readCols = cols < Reader::MaxReadCols ? cols : Reader::MaxReadCols;
    for (unsigned r = 0; r < rows && w.ok; ++r) {
        for (unsigned c = 0; c < readCols; ++c) {
            FreeXL_CellValue v;
            std::uint8_t kind = 0;
            double number = 0.0;
            const char* text = nullptr;
            if (freexl_get_cell_value(h, r, static_cast<unsigned short>(c), &v) != FREEXL_OK) v.type = FREEXL_CELL_NULL;
            if (v.type == FREEXL_CELL_NULL) {
                auto f = formulas.find(cellKey(r, c));
                if (f == formulas.end()) continue;
                switch (f->second.type) {
                case FormulaResult::Type::Number:
                    kind = KindNumber;
                    number = f->second.number;
                    break;
                case FormulaResult::Type::Text:
                    kind = KindText;
                    text = f->second.text.c_str();
                    break;
                case FormulaResult::Type::Empty: kind = 0; break;
                }
                kind |= FromFormula;
                std::uint32_t len = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
                w.u32(r);
                w.u32(c);
                w.raw(&kind, 1);
                w.raw(&number, sizeof number);
                w.u32(len);
                if (len) w.raw(text, len);
                continue;
            }
            switch (v.type) {
            case FREEXL_CELL_INT:
                kind = KindNumber;
                number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                kind = KindNumber;
                number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                kind = KindText;
                text = v.value.text_value;
                break;
            case FREEXL_CELL_DATE:
                kind = 3;
                text = v.value.text_value;
                break;
            case FREEXL_CELL_DATETIME:
                kind = 4;
                text = v.value.text_value;
                break;
            case FREEXL_CELL_TIME:
                kind = 5;
                text = v.value.text_value;
                break;
            default: continue;
            }
            std::uint32_t len = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
            w.u32(r);
            w.u32(c);
            w.raw(&kind, 1);
            w.raw(&number, sizeof number);
            w.u32(len);
            if (len) w.raw(text, len);
        }
    }
    w.u32(kEndMark);
    w.flush();
    freexl_close(h);
    _exit(w.ok ? 0 : kChildPipeFailed);
}

// ---- parent side ----

struct Cursor {
    const QByteArray& b;
    qsizetype at = 0;
    bool take(void* out, qsizetype n) {
        if (n < 0 || b.size() - at < n) return false;
        std::memcpy(out, b.constData() + at, static_cast<size_t>(n));
        at += n;
        return true;
    }
};

}  // namespace

QString freexlErrorText(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("The file does not exist or cannot be read.");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("Not enough memory to read the workbook.");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("The file is not an Excel workbook.");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return QStringLiteral("The workbook file is truncated or unreadable.");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("The file holds no workbook.");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return QStringLiteral("The workbook has no readable worksheet.");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return QStringLiteral("The workbook file's sector chains are broken.");
    // Our calls never pass a null argument: the library reports damage that way too.
    case FREEXL_NULL_ARGUMENT:
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_CRAFTED_FILE: return QStringLiteral("The workbook's records are damaged.");
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("The workbook uses an unsupported character set.");
    default: return QStringLiteral("The workbook is damaged (error %1).").arg(code);
    }
}

void Reader::close() {
    open_ = false;
    rows_ = cols_ = 0;
    lastFilledRow_.reset();
    keys_.clear();
    cells_.clear();
}

bool Reader::open(const QString& path) {
    close();
    error_.clear();
    const QByteArray name = QFile::encodeName(path);
    if (!QFile::exists(path)) {
        error_ = freexlErrorText(FREEXL_FILE_NOT_FOUND);
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = QStringLiteral("Cannot read the workbook: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error_ = QStringLiteral("Cannot read the workbook: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(name.constData(), fds[1]);
    }
    ::close(fds[1]);

    // Collect everything the child sends, within the time and size limits.
    QByteArray data;
    bool tooLarge = false, timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    char chunk[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int pr = ::poll(&p, 1, static_cast<int>(left.count()));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) {
            timedOut = pr == 0;
            break;
        }
        ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (data.size() + n > kMaxTransfer) {
            tooLarge = true;
            break;
        }
        data.append(chunk, n);
    }
    ::close(fds[0]);
    if (timedOut || tooLarge) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    if (timedOut) {
        error_ = QStringLiteral("The workbook could not be read in time.");
        return false;
    }
    if (tooLarge) {
        error_ = QStringLiteral("The workbook holds more data than a log can.");
        return false;
    }
    if (!WIFEXITED(status)) {
        error_ = QStringLiteral("The workbook is damaged.");
        return false;
    }
    int code = WEXITSTATUS(status);
    if (code >= 1 && code < 100) {
        error_ = freexlErrorText(-code);
        return false;
    }
    if (code != 0) {
        error_ = QStringLiteral("The workbook is damaged.");
        return false;
    }

    Cursor in{data};
    std::uint32_t rows = 0, cols = 0;
    if (!in.take(&rows, 4) || !in.take(&cols, 4)) {
        error_ = QStringLiteral("The workbook is damaged.");
        return false;
    }
    for (;;) {
        std::uint32_t r = 0, c = 0, len = 0;
        std::uint8_t kind = 0;
        double number = 0.0;
        if (!in.take(&r, 4)) break;
        if (r == kEndMark) {
            open_ = true;
            break;
        }
        if (!in.take(&c, 4) || !in.take(&kind, 1) || !in.take(&number, 8) || !in.take(&len, 4)) break;
        const bool formula = (kind & FromFormula) != 0;
        kind &= static_cast<std::uint8_t>(~FromFormula);
        if (len > static_cast<std::uint32_t>(data.size() - in.at) || r >= rows || c >= cols || c >= MaxReadCols ||
            kind > KindLast || (kind == 0 && !formula))
            break;
        CellValue v;
        v.kind = static_cast<CellValue::Kind>(kind);
        v.number = number;
        v.text = QString::fromUtf8(data.constData() + in.at, len);
        v.formula = formula;
        in.at += len;
        if (v.kind == CellValue::Kind::Text && v.text.isEmpty()) v.kind = CellValue::Kind::Empty;
        if (v.kind == CellValue::Kind::Empty && !v.formula) continue;
        if (v.kind != CellValue::Kind::Empty && (!lastFilledRow_ || r > *lastFilledRow_)) lastFilledRow_ = r;
        // Sent row by row, each cell once: a key out of that order is a broken stream.
        const std::uint64_t key = cellKey(r, c);
        if (!keys_.empty() && key <= keys_.back()) break;
        keys_.push_back(key);
        cells_.push_back(std::move(v));
    }
    if (!open_) {
        keys_.clear();
        cells_.clear();
        lastFilledRow_.reset();
        error_ = QStringLiteral("The workbook is damaged.");
        return false;
    }
    rows_ = rows;
    cols_ = cols;
    return true;
}

CellValue Reader::cell(unsigned row, unsigned col) const {
    if (!open_ || row >= rows_ || col >= cols_ || col >= MaxReadCols) return {};
    const std::uint64_t key = cellKey(row, col);
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    return it == keys_.end() || *it != key ? CellValue{} : cells_[static_cast<size_t>(it - keys_.begin())];
}

}  // namespace rovozo::xls
