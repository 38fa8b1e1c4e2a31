// Text for a terminal or a file whose locale's character set is not UTF-8: the
// program's texts are UTF-8, and written as they are they would show as stray
// characters there.
#pragma once

#include <iconv.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace kalderyn::cli {

// Converts UTF-8 text to one character set. A character the set has is written in
// it; one it lacks is written with the nearest characters it has: an accented letter
// without its accent (é as e, œ as oe), typographic marks as their plain forms
// (« » as ", … as ..., ± as +/-, a non-breaking space as a space), anything else as
// the C library transliterates it, else '?'. Bytes that are not UTF-8 become '?'.
class CharsetConverter {
public:
    // charset: a name iconv knows, as nl_langinfo(CODESET) gives it.
    explicit CharsetConverter(const std::string& charset);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // The converter could be made: iconv knows the set.
    bool valid() const { return m_exact != reinterpret_cast<iconv_t>(-1); }

    std::string convert(std::string_view utf8);

private:
    std::string character(std::string_view utf8Character);
    bool tryConvert(iconv_t converter, std::string_view in, std::string& out);

    iconv_t m_exact;
    iconv_t m_translit;
};

// A stream buffer that converts what is written through it and passes it on to
// another; a UTF-8 sequence cut between two writes is kept until its end comes.
class ConvertingStreambuf : public std::streambuf {
public:
    ConvertingStreambuf(std::streambuf* target, std::unique_ptr<CharsetConverter> converter);
    // Passes on what is left of a sequence whose end never came, as '?'.
    ~ConvertingStreambuf() override;
    ConvertingStreambuf(const ConvertingStreambuf&) = delete;
    ConvertingStreambuf& operator=(const ConvertingStreambuf&) = delete;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Converts and passes on what is complete; false once the target refused a write.
    bool pass();

    std::streambuf* m_target;
    bool m_failed = false;
    std::unique_ptr<CharsetConverter> m_converter;
    std::string m_pending;
};

// The character set of the locale's LC_CTYPE as the environment sets it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" for C...); empty when it cannot be known.
std::string localeCharset();

// Whether charset names UTF-8 (any spelling).
bool isUtf8Charset(const std::string& charset);

} // namespace kalderyn::cli
