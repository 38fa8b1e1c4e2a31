/*
 * Builds JSON text in memory and writes the pieces that several documents share. The writer keeps
 * one flag per open object or array, telling whether it has items yet, and one telling that a key
 * awaits its value; beforeValue reads both to place commas and line breaks. Callers must write a
 * key before a value inside an object and close what they open in reverse order.
 */
#include "json.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/surfacereport.h"
#include "core/visibletext.h"

namespace kalderyn::cli {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// One place of the medium; with its files when they were looked up.
void areaObject(JsonWriter& json, const core::MediumRange& area, const core::AreaFiles* files)
{
    json.beginObject();
    json.key("position_bytes");
    json.value(area.offset);
    json.key("bytes");
    json.value(area.bytes);
    if (files) {
        json.key("files");
        json.beginArray();
        for (const core::FileShare& file : files->files) {
            json.beginObject();
            json.path("path", file.path);
            json.key("bytes");
            json.value(file.bytes);
            json.endObject();
        }
        json.endArray();
        json.key("structure_bytes");
        json.value(files->structureBytes);
    }
    json.endObject();
}

} // namespace

std::string jsonString(std::string_view text)
{
    return '"' + core::escapedText(text) + '"';
}

std::string hexBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        // Plain char may be signed: without the cast, 0xE9 could be negative and index outside
        // hexDigits. The high half goes first, giving e9.
        const auto c = static_cast<unsigned char>(ch);
        out += hexDigits[c >> 4];
        out += hexDigits[c & 0x0F];
    }
    return out;
}

void JsonWriter::newline()
{
    m_text += '\n';
    m_text.append(2 * m_hasItems.size(), ' ');
}

void JsonWriter::beforeValue()
{
    // A value stays on its key's line, and the comma was settled when the key was written.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_text += ',';
        // Set after the comma is decided, so a first item gets a line break but no comma.
        m_hasItems.back() = true;
        newline();
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    m_text += bracket;
    m_hasItems.push_back(false);
}

void JsonWriter::close(char bracket)
{
    // Read before the pop, while the line break comes after it, so the closing bracket is indented
    // like the container's own opening line. An empty container closes at once, as [] or {}. One
    // must be open here.
    const bool hadItems = m_hasItems.back();
    m_hasItems.pop_back();
    if (hadItems)
        newline();
    m_text += bracket;
    if (m_hasItems.empty())
        m_text += '\n';
}

void JsonWriter::beginObject()
{
    open('{');
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(std::string_view name)
{
    beforeValue();
    m_text += jsonString(name);
    m_text += ": ";
    // Set last: beforeValue above handles the name as an item and would otherwise clear the flag.
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    beforeValue();
    m_text += jsonString(text);
}

void JsonWriter::value(std::int64_t number)
{
    beforeValue();
    m_text += std::to_string(number);
}

void JsonWriter::value(std::uint64_t number)
{
    beforeValue();
    m_text += std::to_string(number);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    m_text += flag ? "true" : "false";
}

void JsonWriter::value(double number, int decimals)
{
    // JSON has no infinity or NaN. The test precedes beforeValue because null() calls it too, and
    // a second call would put a comma between a key and its value.
    if (!std::isfinite(number)) {
        null();
        return;
    }
    beforeValue();
    std::array<char, 400> buffer{}; // the largest double in fixed notation fits
    // to_chars ignores the locale, so the decimal point stays a point: 2.5 with two decimals gives
    // 2.50.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed, decimals);
    if (error == std::errc())
        m_text.append(buffer.data(), end);
    else
        m_text += "null";
}

void JsonWriter::null()
{
    beforeValue();
    m_text += "null";
}

void JsonWriter::rawValue(std::string_view json)
{
    beforeValue();
    m_text += json;
}

void JsonWriter::path(std::string_view name, std::string_view path)
{
    key(name);
    value(path);
    // The text form loses bytes that are not UTF-8, so two different paths could read alike. For
    // the key "path" and the bytes 61 E9, this adds "path_bytes" with "61e9".
    if (!isValidUtf8(path)) {
        key(std::string(name) + "_bytes");
        value(hexBytes(path));
    }
}

void beginDocument(JsonWriter& json, std::string_view source, std::string_view sourceKey)
{
    // The object is left open: the caller adds its own keys, then calls endObject.
    json.beginObject();
    json.key("schema");
    json.value(JsonSchemaNumber);
    json.key("schema_minor");
    json.value(JsonSchemaMinor);
    json.key("program");
    json.value("kalderyn-cli");
    json.key("version");
    json.value(KALDERYN_VERSION);
    json.key(sourceKey);
    json.value(source);
}

void keptValue(JsonWriter& json, const std::optional<KeptResult>& kept)
{
    json.key("kept");
    if (!kept) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("id");
    json.value(kept->id);
    json.key("taken_utc");
    json.value(kept->takenUtc);
    json.endObject();
}

std::optional<KeptResult> keptResult(const core::KeepOutcome& outcome, const core::StoredResult& result)
{
    // A result counts as kept only when the store reported no problem and gave a positive number.
    if (outcome.problem != core::StoreProblem::None || outcome.id <= 0)
        return std::nullopt;
    return KeptResult{outcome.id, result.takenUtc};
}

void curveValue(JsonWriter& json, std::span<const core::CurveSample> samples)
{
    // Assembled by hand because the writer would put each number on its own line. A size above 1
    // means that a sample already follows the opening bracket; no samples give [].
    std::string curve = "[";
    for (const core::CurveSample& sample : samples) {
        if (curve.size() > 1)
            curve += ',';
        curve += '[' + std::to_string(sample.offset) + ',' +
                 (sample.device ? std::to_string(*sample.device) : std::string("null")) + ',' +
                 std::to_string(sample.ns) + ']';
    }
    json.rawValue(curve + ']');
}

void bucketsJson(JsonWriter& json, const core::SurfaceBuckets& buckets)
{
    json.beginArray();
    // Buckets with no reads are written too, so the array has the same length and order in each
    // document.
    for (std::size_t i = 0; i < core::SurfaceBucketCount; ++i) {
        json.beginObject();
        json.key("bucket");
        json.value(core::surfaceBucketWord(static_cast<core::SurfaceBucket>(i)));
        json.key("count");
        json.value(buckets[i].reads);
        json.key("bytes");
        json.value(buckets[i].bytes);
        json.endObject();
    }
    json.endArray();
}

void areasJson(JsonWriter& json, std::span<const core::MediumRange> areas)
{
    json.beginArray();
    for (const core::MediumRange& area : areas)
        areaObject(json, area, nullptr);
    json.endArray();
}

void areasJson(JsonWriter& json, std::span<const core::AreaFiles> areas)
{
    json.beginArray();
    // Passing the address makes areaObject write "files" and "structure_bytes" even when no file
    // was found there.
    for (const core::AreaFiles& area : areas)
        areaObject(json, area.area, &area);
    json.endArray();
}

void filesAtRiskJson(JsonWriter& json, std::span<const core::FileAtRisk> files, bool withTotal)
{
    json.beginArray();
    for (const core::FileAtRisk& file : files) {
        json.beginObject();
        json.path("path", file.path);
        if (withTotal) {
            json.key("bytes");
            json.value(file.bytes());
        }
        json.key("unreadable_bytes");
        json.value(file.unreadableBytes);
        json.key("slow_bytes");
        json.value(file.slowBytes);
        json.endObject();
    }
    json.endArray();
}

} // namespace kalderyn::cli
