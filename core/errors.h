// Errors raised by the measurement. Their texts are the run-time's French ones, which
// the windows' message boxes show in every language; kalderyn-cli gives them in its
// own language.
#pragma once

#include <stdexcept>
#include <string>

namespace kalderyn::core {

// An input/output failure while listing or reading a test file. what() is the
// full message shown to the user: the run-time text, then the path.
class IoError : public std::runtime_error {
public:
    IoError(std::string text, std::string path)
        : std::runtime_error(text + " : " + path), m_text(std::move(text)), m_path(std::move(path))
    {
    }
    const std::string& text() const { return m_text; }
    const std::string& path() const { return m_path; }

private:
    std::string m_text;
    std::string m_path;
};

// On the file path of the drive's tests: a file that was walked is no longer the one
// at its path (deleted, replaced, or its volume unmounted). Its places are passed
// over; it says nothing of the medium.
class FileGone : public IoError {
public:
    using IoError::IoError;
};

// The medium went away while it was read (the drive emptied, the device unplugged):
// no later read can succeed, so what follows is no sign of the medium's wear.
class MediumGone : public IoError {
public:
    using IoError::IoError;
};

// A run or a walk left at a stop request (the program is closing, or the user
// cancelled): no figure, nothing to report.
class RunStopped : public std::runtime_error {
public:
    RunStopped() : std::runtime_error("Mesure interrompue") {}
};

// A text that should hold a number and does not (a history item, a factor text).
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kalderyn::core
