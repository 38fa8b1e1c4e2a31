// A small JSON writer: the document is built in memory and printed whole, so a
// failed run never leaves half of one on standard output.
#pragma once

#include "core/interfaces.h"
#include "core/stored.h"
#include "core/visibletext.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalderyn::cli {

// The numbers in the "schema" and "schema_minor" keys of both JSON documents (the
// measurement's and the kept results'). schema is raised when a key changes meaning or
// goes away, and schema_minor then starts again at 0; schema_minor alone is raised when
// a key or a state word is added. A script written for schema N, minor M reads every
// document of schema N whose minor is M or more. docs/kalderyn-cli.schema.json and
// docs/kalderyn-cli-results.schema.json describe the documents.
inline constexpr int JsonSchemaNumber = 4;
inline constexpr int JsonSchemaMinor = 1;

using core::isValidUtf8;
using core::utf8SequenceLength;

// text as a quoted JSON string (core::escapedText): each byte that is not part of
// well-formed UTF-8 becomes U+FFFD, so the result is always valid JSON. Controls, and
// the characters that reorder or break a line, are written as escapes: the text
// decodes exactly, and shows on one line in order.
std::string jsonString(std::string_view text);

// The bytes of text in lower-case hexadecimal.
std::string hexBytes(std::string_view text);

class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    void key(std::string_view name);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(std::uint64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(bool flag);
    // number in fixed notation with the given digits after the point (trailing zeros
    // kept, no exponent); null when it is not finite.
    void value(double number, int decimals);
    void null();
    // A value already written as compact JSON, kept on one line.
    void rawValue(std::string_view json);

    // "name": the path, plus "name_bytes" with its exact bytes when it is not valid UTF-8.
    void path(std::string_view name, std::string_view path);

    // The document, ending with a newline once the outermost value is closed.
    const std::string& text() const { return m_text; }
    // The text written since the last call, given away: a long document goes out piece
    // by piece, the same bytes as whole.
    std::string takeText() { return std::exchange(m_text, {}); }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void newline();

    std::string m_text;
    std::vector<bool> m_hasItems; // one per open object or array
    bool m_afterKey = false;
};

// Opens the outermost object of a document and writes its first keys: "schema",
// "program", "version", then sourceKey with source (what the document describes).
void beginDocument(JsonWriter& json, std::string_view source, std::string_view sourceKey = "source");

// A result as the store kept it: its number (--show ID) and the moment it was kept.
struct KeptResult {
    std::int64_t id = 0;
    std::string takenUtc;
};

// "kept": {"id", "taken_utc"}, or null when the result was not kept (--no-save, a store
// that failed, a test that measured nothing).
void keptValue(JsonWriter& json, const std::optional<KeptResult>& kept);
// What keeping a result gave: its number and date when it was kept, else nothing.
std::optional<KeptResult> keptResult(const core::KeepOutcome& outcome, const core::StoredResult& result);

// A file's read curve as one line: [[offset, device or null, ns], ...].
void curveValue(JsonWriter& json, std::span<const core::CurveSample> samples);

// A surface scan's pieces as every document gives them, live, kept or compared.
// The buckets: [{bucket, count, bytes}].
void bucketsJson(JsonWriter& json, const core::SurfaceBuckets& buckets);
// Places of the medium: [{position_bytes, bytes}]; with the files looked up there,
// [{position_bytes, bytes, files: [{path, bytes}], structure_bytes}].
void areasJson(JsonWriter& json, std::span<const core::MediumRange> areas);
void areasJson(JsonWriter& json, std::span<const core::AreaFiles> areas);
// Files with bytes on places that read badly: [{path, unreadable_bytes, slow_bytes}];
// withTotal: "bytes", their sum, after the path.
void filesAtRiskJson(JsonWriter& json, std::span<const core::FileAtRisk> files, bool withTotal = false);

} // namespace kalderyn::cli
