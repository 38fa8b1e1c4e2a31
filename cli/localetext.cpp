/*
 * Converts UTF-8 text to another character set, one character at a time, and offers this as a
 * stream buffer placed in front of another. Writes gather in m_pending; pass() converts what is
 * complete, sends it to the target and keeps a cut sequence for the next write. The target is not
 * owned and must outlive the buffer, whose destructor may still write to it. The last two
 * functions name the locale's character set and recognise UTF-8.
 */
#include "localetext.h"

#include "json.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

namespace kalderyn::cli {

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(-1); // what iconv_open gives on failure

// The plain forms of the characters the program's texts use, and of the accented
// letters of Western European names.
// clang-format off
constexpr std::array<std::pair<std::string_view, std::string_view>, 86> plainForms = {{
    {"à", "a"}, {"á", "a"}, {"â", "a"}, {"ã", "a"}, {"ä", "a"}, {"å", "a"}, {"æ", "ae"},
    {"ç", "c"}, {"è", "e"}, {"é", "e"}, {"ê", "e"}, {"ë", "e"}, {"ì", "i"}, {"í", "i"},
    {"î", "i"}, {"ï", "i"}, {"ñ", "n"}, {"ò", "o"}, {"ó", "o"}, {"ô", "o"}, {"õ", "o"},
    {"ö", "o"}, {"ø", "o"}, {"œ", "oe"}, {"ù", "u"}, {"ú", "u"}, {"û", "u"}, {"ü", "u"},
    {"ý", "y"}, {"ÿ", "y"}, {"ß", "ss"},
    {"À", "A"}, {"Á", "A"}, {"Â", "A"}, {"Ã", "A"}, {"Ä", "A"}, {"Å", "A"}, {"Æ", "AE"},
    {"Ç", "C"}, {"È", "E"}, {"É", "E"}, {"Ê", "E"}, {"Ë", "E"}, {"Ì", "I"}, {"Í", "I"},
    {"Î", "I"}, {"Ï", "I"}, {"Ñ", "N"}, {"Ò", "O"}, {"Ó", "O"}, {"Ô", "O"}, {"Õ", "O"},
    {"Ö", "O"}, {"Ø", "O"}, {"Œ", "OE"}, {"Ù", "U"}, {"Ú", "U"}, {"Û", "U"}, {"Ü", "U"},
    {"Ý", "Y"}, {"Ÿ", "Y"},
    {"«", "\""}, {"»", "\""}, {"“", "\""}, {"”", "\""}, {"‘", "'"}, {"’", "'"},
    {"…", "..."}, {"–", "-"}, {"—", "-"}, {"±", "+/-"}, {"×", "x"}, {"°", "o"},
    {"µ", "u"}, {"\u00a0", " "}, {"\u202f", " "}, {"\u2009", " "},
    {"▁", "_"}, {"▂", "_"}, {"▃", "-"}, {"▄", "-"}, {"▅", "="}, {"▆", "="}, {"▇", "#"}, {"█", "#"},
    {"\ufffd", "?"},
}};
// clang-format on

} // namespace

// Two converters to the same set: the first for characters it holds, the second letting the C
// library substitute others. They are separate so that plainForms can be tried in between. Either
// may fail to open; tryConvert then refuses it.
CharsetConverter::CharsetConverter(const std::string& charset)
    : m_exact(::iconv_open(charset.c_str(), "UTF-8")),
      m_translit(::iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8"))
{
}

CharsetConverter::~CharsetConverter()
{
    if (m_exact != noConverter)
        ::iconv_close(m_exact);
    if (m_translit != noConverter)
        ::iconv_close(m_translit);
}

// Converts the whole of in or reports failure, leaving out untouched. The converter is first
// reset, since an earlier failed attempt may have left it in a shifted state. The input is copied
// because iconv takes a pointer to non-const characters. The 32-byte buffer is meant for a single
// character; a result that does not fit counts as a failure.
bool CharsetConverter::tryConvert(iconv_t converter, std::string_view in, std::string& out)
{
    if (converter == noConverter)
        return false;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string input(in);
    std::array<char, 32> buffer{};
    char* inPtr = input.data();
    std::size_t inLeft = input.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    if (::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return false;
    // Ends any shift state of a stateful set.
    if (::iconv(converter, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return false;
    out.assign(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
    return true;
}

std::string CharsetConverter::character(std::string_view utf8Character)
{
    std::string out;
    if (tryConvert(m_exact, utf8Character, out))
        return out;
    // Tried before the library's transliteration, so these characters get the same plain form
    // whatever the library would choose: é becomes e in a set without it.
    for (const auto& [character, plain] : plainForms)
        if (character == utf8Character) {
            // The plain form is ASCII, which every set the C library offers here holds.
            return tryConvert(m_exact, plain, out) ? out : std::string(plain);
        }
    // An empty result is refused, so that a character shows as '?' rather than vanishing.
    if (tryConvert(m_translit, utf8Character, out) && !out.empty())
        return out;
    return tryConvert(m_exact, "?", out) ? out : std::string("?");
}

std::string CharsetConverter::convert(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t length = utf8SequenceLength(utf8, pos);
        // Advancing by one byte lets reading resume at the next valid character: 61 FF 62 gives
        // a?b.
        if (length == 0) {
            out += character("?");
            ++pos;
            continue;
        }
        out += character(utf8.substr(pos, length));
        pos += length;
    }
    return out;
}

ConvertingStreambuf::ConvertingStreambuf(std::streambuf* target, std::unique_ptr<CharsetConverter> converter)
    : m_target(target), m_converter(std::move(converter))
{
}

ConvertingStreambuf::~ConvertingStreambuf()
{
    if (m_pending.empty() || m_failed)
        return;
    // Calls the converter directly, because pass() would go on holding the cut sequence back.
    const std::string rest = m_converter->convert(m_pending);
    m_target->sputn(rest.data(), static_cast<std::streamsize>(rest.size()));
    m_target->pubsync();
}

std::streamsize ConvertingStreambuf::xsputn(const char* text, std::streamsize count)
{
    m_pending.append(text, static_cast<std::size_t>(count));
    // Bytes held back count as written, since they are kept here: é sent as C3, then A9, reports
    // one byte each time. After a refusal, 0 tells the stream that the write failed.
    return pass() ? count : 0;
}

ConvertingStreambuf::int_type ConvertingStreambuf::overflow(int_type c)
{
    // An end-of-file argument brings no character to write, and not_eof answers success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    m_pending += traits_type::to_char_type(c);
    return pass() ? c : traits_type::eof();
}

int ConvertingStreambuf::sync()
{
    // Run before the target's flush, so that the converted text is included. A sequence still
    // waiting for its end is not an error.
    const bool passed = pass();
    return m_target->pubsync() == 0 && passed ? 0 : -1;
}

bool ConvertingStreambuf::pass()
{
    if (m_failed)
        return false;
    // The end of the text may be the start of a sequence whose other bytes are still to
    // come: it waits, unless it is already wrong or longer than a sequence can be.
    std::size_t complete = m_pending.size();
    // Three bytes suffice, as a cut sequence of at most four lacks at least one. With E2 80 at the
    // end, 80 is skipped and E2 needs 3 bytes but has 2, so both wait. Three continuation bytes in
    // a row hold nothing back.
    for (std::size_t back = 1; back <= 3 && back <= m_pending.size(); ++back) {
        const auto byte = static_cast<unsigned char>(m_pending[m_pending.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed > back)
            complete = m_pending.size() - back;
        break;
    }
    if (complete == 0)
        return true;
    const std::string converted = m_converter->convert(std::string_view(m_pending).substr(0, complete));
    // Removed before the write, so refused text is not sent twice.
    m_pending.erase(0, complete);
    const auto size = static_cast<std::streamsize>(converted.size());
    m_failed = m_target->sputn(converted.data(), size) != size;
    return !m_failed;
}

std::string localeCharset()
{
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    // Copied before the locale is freed, as the returned text may belong to it.
    std::string charset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return charset;
}

bool isUtf8Charset(const std::string& charset)
{
    std::string plain;
    // Compares ASCII ranges so that the result does not depend on the locale: "utf-8" and "UTF_8"
    // both become UTF8.
    for (const char c : charset)
        if (c != '-' && c != '_')
            plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return plain == "UTF8";
}

} // namespace kalderyn::cli
