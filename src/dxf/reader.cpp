#include "dxf/reader.h"

#include "dxf/linescanner.h"
#include "dxf/progress.h"
#include "dxf/readerpass.h"
#include "dxf/sidejob.h"
#include "platform/filenames.h"
#include "platform/reportsink.h"

#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace dxf {

namespace {

const QString kReportTitle = QStringLiteral("DxfReport");

// Estimated pairs of a file and the progress steps of at most about 50.
class ProgressSteps {
public:
    ProgressSteps(DxfProgress* bar, long long fileSize) : bar_(bar)
    {
        if (!bar_)
            return;
        bar_->setPosition(0);
        bar_->setMaximum(50);
        const long long estimate = fileSize * 65 / 1024;
        step_ = static_cast<unsigned long long>(estimate / 50 + 1);
    }

    void pairRead(unsigned long long pairs)
    {
        if (bar_ && pairs % step_ == 0)
            bar_->setPosition(bar_->position() + 1);
    }

    // Pairs from..to were read elsewhere: the steps they passed at once.
    void pairsRead(unsigned long long from, unsigned long long to)
    {
        if (bar_ && to / step_ > from / step_)
            bar_->setPosition(bar_->position() + int(to / step_ - from / step_));
    }

private:
    DxfProgress* bar_;
    unsigned long long step_ = 1;
};

// Where the pairs come from: a file by its path, or bytes in memory.
struct Input {
    const QString* path = nullptr;
    std::string_view bytes;
    long long size = 0;

    bool open(LineScanner& lines, long long offset) const
    {
        if (path) {
            if (!lines.open(*path))
                return false;
        } else {
            lines.openMemory(bytes);
        }
        return lines.seek(offset);
    }

    // Up to count bytes from offset.
    std::string_view window(long long offset, size_t count, std::string& buffer) const
    {
        if (!path)
            return offset < (long long)bytes.size() ? bytes.substr(size_t(offset), count)
                                                    : std::string_view();
        std::FILE* f = std::fopen(platform::fileNameToBytes(*path).constData(), "rb");
        if (!f)
            return {};
        buffer.resize(count);
        size_t got = 0;
        if (std::fseek(f, long(offset), SEEK_SET) == 0)
            got = std::fread(buffer.data(), 1, count, f);
        std::fclose(f);
        buffer.resize(got);
        return buffer;
    }
};

// The kinds of entity that make a record in ENTITIES whatever came before:
// a pass may start at a code 0 pair of one of them.
bool startsOwnRecord(std::string_view kind)
{
    static constexpr std::string_view kinds[] = {
        "LINE", "CIRCLE", "ARC", "LWPOLYLINE", "POLYLINE", "TEXT", "MTEXT", "INSERT",
        "ELLIPSE", "SOLID", "3DFACE", "LEADER", "SPLINE", "DIMENSION",
    };
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// A line of text starts at p: after a line end (a CR LF counts as one).
bool lineStartsAt(std::string_view text, size_t p)
{
    if (p == 0 || p >= text.size())
        return p == 0;
    const char before = text[p - 1];
    return before == '\n' || (before == '\r' && text[p] != '\n');
}

// The first line start at or after from (text[0] counts as one) where a line
// "0" is followed by a line with a kind that makes its own record, both
// whole inside text; text.npos when there is none.
size_t findCut(std::string_view text, size_t from)
{
    auto lineEnd = [&](size_t p) { return text.find_first_of("\r\n", p); };
    auto nextStart = [&](size_t end) {
        return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    };
    size_t p = from;
    while (p < text.size() && !lineStartsAt(text, p))
        ++p;
    while (p < text.size()) {
        const size_t end = lineEnd(p);
        if (end == text.npos)
            return text.npos;
        const size_t next = nextStart(end);
        if (trimLine(text.substr(p, end - p)) == "0" && next < text.size()) {
            const size_t nextEnd = lineEnd(next);
            if (nextEnd == text.npos)
                return text.npos;
            if (startsOwnRecord(trimLine(text.substr(next, nextEnd - next))))
                return p;
        }
        p = next;
    }
    return text.npos;
}

// Files from this size on are read in two parts.
constexpr long long kSplitBytes = 2 << 20;
// How much text is searched for a cut.
constexpr size_t kCutWindow = 64 << 10;

// The part of ENTITIES from a cut on, read by a pass of its own on a thread
// of its own while the first pass reads up to the cut. It stops before the
// ENDSEC that ends ENTITIES, at the end of the input or at a pair error; the
// first pass takes its records when it reaches the cut in the state that
// this pass started from, and goes on after them.
class LaterPart {
public:
    enum class End { Endsec, InputEnd, PairError, Abandoned };

    LaterPart(const ReaderPass& top, const QByteArray& encoding, const Input& input, long long cut,
              std::string_view kind, const std::atomic<bool>* stop)
        : cut_(cut), kind_(kind), pass_(store_, encoding, top), startEdits_(top.contextEdits()),
          stop_(stop)
    {
        job_.emplace([this, &input] { read(input); });
    }
    ~LaterPart() { stop(); }
    LaterPart(const LaterPart&) = delete;
    LaterPart& operator=(const LaterPart&) = delete;

    long long cut() const { return cut_; }
    uint64_t startEdits() const { return startEdits_; }
    // Whether the first pass, at a pair that starts at the cut, may take this
    // part: the same pair, the state this part assumed, and a part that ran.
    bool fits(int code, std::string_view value, const ReaderPass& top)
    {
        if (code != 0 || value != kind_ || top.contextEdits() != startEdits_
            || !top.readyForEntity())
            return false;
        job_->join();
        return end_ != End::Abandoned;
    }
    // Cancels the part if it still runs and waits for its thread.
    void stop()
    {
        cancel_.store(true, std::memory_order_relaxed);
        job_.reset();
    }

    ReaderPass& pass() { return pass_; }
    End end() const { return end_; }
    unsigned long long pairs() const { return pairs_; }
    long long resumeAt() const { return resumeAt_; }
    bool failed() const { return failed_; }
    const std::string& errorCode() const { return errorCode_; }
    const std::string& errorValue() const { return errorValue_; }

private:
    void read(const Input& input)
    {
        LineScanner lines;
        if (!input.open(lines, cut_)) {
            end_ = End::Abandoned;
            return;
        }
        std::string codeText;
        std::string_view line;
        end_ = End::InputEnd;
        while (lines.next(line)) {
            const long long start = lines.startOf(line);
            codeText.assign(trimLine(line));
            std::string_view value;
            if (!lines.next(value))
                value = {};
            value = trimLine(value);
            const int code = parseGroupCode(codeText);
            if (code == 0 && value == "ENDSEC") {
                end_ = pass_.completeAtEndsec() ? End::Endsec : End::Abandoned;
                resumeAt_ = start;
                break;
            }
            ++pairs_;
            try {
                pass_.handle(code, value);
            } catch (const PairError&) {
                end_ = End::PairError;
                errorCode_ = codeText;
                errorValue_.assign(value);
                break;
            }
            if (pairs_ % 1024 == 0
                && (cancel_.load(std::memory_order_relaxed)
                    || (stop_ && stop_->load(std::memory_order_relaxed))
                    || pass_.contextEdits() != startEdits_)) {
                end_ = End::Abandoned;
                return;
            }
        }
        failed_ = lines.failed();
        if (end_ != End::Endsec)
            pass_.completeAtInputEnd();
        if (pass_.contextEdits() != startEdits_)
            end_ = End::Abandoned;
    }

    const long long cut_;
    const std::string kind_;
    DxfStore store_;
    ReaderPass pass_;
    const uint64_t startEdits_;
    const std::atomic<bool>* const stop_; // the caller's stop of the whole read
    std::atomic<bool> cancel_{false};
    std::optional<SideJob> job_;
    // Written by the thread, read after it is joined.
    End end_ = End::Abandoned;
    unsigned long long pairs_ = 0;
    long long resumeAt_ = 0;
    bool failed_ = false;
    std::string errorCode_;
    std::string errorValue_;
};

// The later part of a large input, when a cut is found halfway between from
// (where ENTITIES starts) and the end; split->cut, when set, is the cut.
std::unique_ptr<LaterPart> startLaterPart(const ReaderPass& pass, const QByteArray& encoding,
                                          const Input& input, long long from, ReadSplit* split,
                                          const std::atomic<bool>* stop)
{
    const bool forced = split && split->cut >= 0;
    const long long target = forced ? split->cut : from + (input.size - from) / 2;
    if (target <= from)
        return nullptr;
    // A window that does not start the input starts inside a line unless
    // forced; a window without a cut is searched again four times as long.
    std::string buffer;
    std::string_view text;
    size_t at = std::string_view::npos;
    for (size_t window = kCutWindow; at == text.npos && window <= 16 * kCutWindow; window *= 4) {
        text = input.window(target, window, buffer);
        at = findCut(text, forced ? 0 : 1);
        if (forced || text.size() < window)
            break;
    }
    if (at == text.npos || (forced && at != 0))
        return nullptr;
    const size_t kindStart = text.find_first_of("\r\n", at);
    const size_t kindLine = kindStart + (text[kindStart] == '\r' && text[kindStart + 1] == '\n' ? 2 : 1);
    const std::string_view kind =
        trimLine(text.substr(kindLine, text.find_first_of("\r\n", kindLine) - kindLine));
    if (split) {
        split->started = true;
        split->cut = target + (long long)at;
    }
    return std::make_unique<LaterPart>(pass, encoding, input, target + (long long)at, kind, stop);
}

void reportPairError(ReaderPass& pass, unsigned long long pairs, std::string_view codeText,
                     std::string_view value, const QString& fileName,
                     platform::ReportSink* reports, QString& resultText)
{
    const QString codeLine = QString::number(2 * pairs - 1);
    const QString valueLine = QString::number(2 * pairs);
    const QString code = pass.decode(codeText);
    const QString valueText = pass.decode(value);
    platform::reportTo(reports, {kReportTitle,
                                 fileName + u'\n' + codeLine + QStringLiteral(" 行=") + code
                                     + u'\n' + valueLine + QStringLiteral(" 行=") + valueText});
    resultText = codeLine + u':' + code + u'/' + valueLine + u':' + valueText;
}

// Pairs read between two looks at the caller's stop.
constexpr unsigned long long kStopEvery = 1024;

// The pair loop; stops at the first pair that cannot be taken, reports it and
// leaves its lines in resultText. Large inputs are read in two parts (split:
// the cut to use instead of the one found, and what became of it). A stop
// set by the caller ends it with "stopped" in resultText. Returns whether
// reading the input failed.
bool readPairs(ReaderPass& pass, LineScanner& lines, const Input& input,
               const QByteArray& encoding, DxfProgress* progressBar, const QString& fileName,
               platform::ReportSink* reports, QString& resultText, ReadSplit* split,
               const std::atomic<bool>* stop = nullptr)
{
    ProgressSteps progress(progressBar, lines.fileSize());
    std::string codeText;
    std::string_view line;
    unsigned long long pairs = 0;
    bool splitWanted = split && split->cut >= 0 ? true : input.size >= kSplitBytes;
    std::unique_ptr<LaterPart> later;
    while (lines.next(line)) {
        const long long start = later ? lines.startOf(line) : 0;
        codeText.assign(trimLine(line));
        std::string_view value;
        if (!lines.next(value))
            value = {};
        value = trimLine(value);
        ++pairs;
        progress.pairRead(pairs);
        if (stop && pairs % kStopEvery == 0 && stop->load(std::memory_order_relaxed)) {
            resultText = QStringLiteral("stopped");
            return false;
        }
        const int code = parseGroupCode(codeText);
        if (later && (start >= later->cut() || pass.contextEdits() != later->startEdits())) {
            if (start == later->cut() && later->fits(code, value, pass)) {
                pass.completeBefore(value);
                pass.append(later->pass());
                const unsigned long long before = pairs;
                pairs += later->pairs() - 1;
                progress.pairsRead(before, pairs);
                if (split)
                    split->joined = true;
                switch (later->end()) {
                case LaterPart::End::Endsec:
                    if (lines.seek(later->resumeAt())) {
                        later.reset();
                        continue;
                    }
                    return true;
                case LaterPart::End::PairError:
                    reportPairError(pass, pairs, later->errorCode(), later->errorValue(), fileName,
                                    reports, resultText);
                    return false;
                default:
                    return later->failed();
                }
            }
            later.reset();
        }
        try {
            pass.handle(code, value);
        } catch (const PairError&) {
            reportPairError(pass, pairs, codeText, value, fileName, reports, resultText);
            return false;
        }
        if (splitWanted && pass.inPlainEntities()) {
            splitWanted = false;
            later = startLaterPart(pass, encoding, input, lines.startOf(value), split, stop);
        }
    }
    return lines.failed();
}

void reportFailure(platform::ReportSink* reports, QString& resultText, const char* result,
                   const QString& message)
{
    resultText = QLatin1String(result);
    platform::reportTo(reports, {kReportTitle, message});
}

} // namespace

void ReadDxf(DxfStore& s, const QString& path, DxfProgress* progressBar,
             platform::ReportSink* reports, QString& resultText, const QByteArray& encoding, QString& acadVer,
             ReadSplit* split, const std::atomic<bool>* stop)
{
    resultText.clear();
    acadVer.clear();
    s.clear();
    ReaderPass pass(s, encoding);
    if (platform::fileExists(path)) {
        LineScanner lines;
        if (!lines.open(path)) {
            reportFailure(reports, resultText, "busy", QStringLiteral("DXFファイルは使用中です．"));
        } else {
            const Input input{&path, {}, lines.fileSize()};
            const bool failed =
                readPairs(pass, lines, input, encoding, progressBar,
                          platform::displayFileName(QFileInfo(path).fileName()), reports,
                          resultText, split, stop);
            if (resultText.isEmpty() && failed)
                reportFailure(reports, resultText, "error",
                              QStringLiteral("DXFファイル読み込み失敗．"));
        }
    }
    acadVer = pass.finish();
}

void ReadDxfBytes(DxfStore& s, std::string_view bytes, const QString& fileName,
                  platform::ReportSink* reports, QString& resultText, const QByteArray& encoding,
                  QString& acadVer, ReadSplit* split)
{
    resultText.clear();
    acadVer.clear();
    s.clear();
    ReaderPass pass(s, encoding);
    LineScanner lines;
    lines.openMemory(bytes);
    const Input input{nullptr, bytes, (long long)bytes.size()};
    readPairs(pass, lines, input, encoding, nullptr, fileName, reports, resultText, split);
    acadVer = pass.finish();
}

long long NextSplitCut(std::string_view bytes, long long from)
{
    if (from < 0 || from >= (long long)bytes.size())
        return -1;
    // Whether from starts a line is seen from the byte before it.
    const size_t origin = from > 0 ? size_t(from) - 1 : 0;
    const size_t at = findCut(bytes.substr(origin), size_t(from) - origin);
    return at == std::string_view::npos ? -1 : (long long)(origin + at);
}

} // namespace dxf
