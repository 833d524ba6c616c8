// libFuzzer target: the basic-data reader on any bytes. It must refuse or accept without a
// crash, a leak, undefined behaviour or an allocation the input cannot justify; whatever it
// accepts must apply to a chart state and write back as the writer writes it.
#include "calibration/BasicDataFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BasicDataContent content;
    QString error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!ParseBasicData(text, content, error)) {
        if (error.isEmpty()) std::abort(); // a refusal always says why
        return 0;
    }
    if (content.Rows.size() > size_t(kMaxBasicDataRows) || content.Trace.size() > size) std::abort();
    TChartState s;
    ApplyBasicData(s, content);
    if (s.GridPointCount != int(content.Rows.size()) || s.HandCount != int(content.Trace.size())) std::abort();
    // What the writer makes of it reads back to the same set-up.
    BasicDataContent again;
    if (!ParseBasicData(BasicDataText(s, content.Setup, "\n"), again, error)) std::abort();
    if (again.Rows.size() != content.Rows.size() || again.LeftTime != content.LeftTime ||
        again.RotationAngle != content.RotationAngle)
        std::abort();
    return 0;
}
