/*
 * Reads a batch manifest from CSV text into a list of charts, and quotes single fields for
 * writing. The text is cut into lines, each line into fields, and each row is checked on its own
 * times and against the keys of the rows before it. Charts gather in a local list, so the caller's
 * changes only when the whole manifest is valid. Errors gain context on the way out: the parser
 * puts the line before the reason, and the reader puts the file before both.
 */
#include "batch/Manifest.h"

#include "batch/BatchFolder.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QFileInfo>

#include <set>
#include <string>

// Walks the line once, with `quoted` deciding whether a comma separates or is text: a,"b,""c"""
// gives the two fields a and b,"c". There is always at least one field, so an empty line gives one
// empty field and a comma at the end adds another. Quotes may also open in the middle of a field.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields)
{
    fields.assign(1, std::string());
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += '"', ++i;
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

// A field that needs no quotes comes back unchanged; a"b,c becomes "a""b,c", which SplitCsvLine
// turns back into the same text.
std::string CsvField(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

namespace {

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

} // namespace

bool ParseManifest(std::string_view text, const QString& folder, std::vector<ManifestChart>& out, QString& error)
{
    std::vector<ManifestChart> charts;
    std::set<QString> keys;
    bool header = false;
    int lineNo = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // After a last line without a line end this passes the end of the text, which ends the
        // loop.
        at = end + 1;
        // Blank lines are counted too, so the number in an error matches what an editor shows.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        const auto fail = [&](const QString& why) {
            error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
            return false;
        };
        std::vector<std::string> f;
        if (!SplitCsvLine(line, f)) return fail(QStringLiteral("a quote is not closed"));
        // Done after the split, so blanks just inside quotes are cut as well.
        for (std::string& s : f) s = Trimmed(s);
        if (!header) {
            // The first line that is not blank has to match exactly, in order and in lower case.
            if (f != std::vector<std::string>{"image", "left", "right", "start", "end"})
                return fail(QStringLiteral("the header must be image,left,right,start,end"));
            header = true;
            continue;
        }
        if (f.size() != 5)
            return fail(QStringLiteral("expected 5 fields (image,left,right,start,end), found %1").arg(f.size()));
        if (f[0].empty()) return fail(QStringLiteral("no image named"));
        ManifestChart c;
        c.Line = lineNo;
        c.Image = QString::fromStdString(f[0]);
        // An absolute image path stays as it is; the folder is used only for a relative one.
        c.ImagePath = QFileInfo(QDir(folder), c.Image).absoluteFilePath();
        TDateTime* dates[4] = {&c.Left, &c.Right, &c.Start, &c.End};
        const char* names[4] = {"left", "right", "start", "end"};
        for (int i = 0; i < 4; ++i)
            if (!TryParseDateTime(QString::fromStdString(f[size_t(i) + 1]), *dates[i]))
                return fail(QStringLiteral("the %1 time \"%2\" is no date dd/mm/yyyy hh:mm")
                                .arg(QLatin1String(names[i]), QString::fromStdString(f[size_t(i) + 1])));
        if (!(c.Left < c.Right)) return fail(QStringLiteral("the left time is not before the right time"));
        if (!(c.Start < c.End)) return fail(QStringLiteral("the start time is not before the end time"));
        // Equal times pass: a trace may start at the left time and end at the right time.
        if (c.Start < c.Left || c.End > c.Right)
            return fail(QStringLiteral("the start and end times must lie between the left and right times"));
        const QString key = ChartKey(c.ImagePath);
        // The insert fails when the key is already there, which stops the second chart before it
        // could overwrite the first one's results.
        if (!keys.insert(key).second)
            return fail(QStringLiteral("another chart of the manifest has the file name %1: their results would "
                                       "share files")
                            .arg(key));
        charts.push_back(std::move(c));
    }
    // Reached without a header only when every line was blank. A header with no charts below it is
    // valid and gives an empty list.
    if (!header) {
        error = QStringLiteral("empty: no header image,left,right,start,end");
        return false;
    }
    out = std::move(charts);
    return true;
}

bool ReadManifest(const QString& path, std::vector<ManifestChart>& out, QString& error)
{
    std::string text;
    QString why;
    if (!ReadFileBounded(path, kMaxManifestBytes, text, why)) {
        error = QStringLiteral("Cannot read the manifest %1: %2").arg(path, why);
        return false;
    }
    if (!ParseManifest(text, QFileInfo(path).absolutePath(), out, why)) {
        error = QStringLiteral("The manifest %1 is not valid: %2").arg(path, why);
        return false;
    }
    return true;
}
