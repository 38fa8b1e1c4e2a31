/*
 * Writes the found drives and volumes to a stream, as one JSON document or as one line of text
 * each. Both forms draw on the same small helpers for the name and the medium, which return an
 * empty string for something unknown; the JSON branch turns that into null and the text branch
 * into "-". What may be read has two mappings: fixed English words for scripts, translated texts
 * for people.
 */
#include "drivelist.h"

#include "json.h"
#include "terminaltext.h"

#include "core/drivescan.h"
#include "core/languages.h"

namespace kalderyn::cli {

namespace {

// Joins vendor and model with a blank only when both are there, so a missing one leaves no stray
// blank.
std::string nameOf(const core::DriveIdentity& drive)
{
    std::string name = drive.vendor;
    if (!drive.model.empty())
        name += (name.empty() ? "" : " ") + drive.model;
    return name;
}

std::string mediumWord(core::MediumKind medium)
{
    return medium == core::MediumKind::unknown ? std::string() : core::asciiLower(core::mediumName(medium));
}

// These words are part of the JSON output that scripts compare with, so they stay the same in
// every language.
const char* readWord(platform::ListedDrive::Read read)
{
    switch (read) {
    case platform::ListedDrive::Read::Device:
        return "device";
    case platform::ListedDrive::Read::Files:
        return "files";
    case platform::ListedDrive::Read::Nothing:
        break;
    }
    return "none";
}

const core::Text& readText(platform::ListedDrive::Read read)
{
    switch (read) {
    case platform::ListedDrive::Read::Device:
        return core::texts::ListReadDevice;
    case platform::ListedDrive::Read::Files:
        return core::texts::ListReadFiles;
    case platform::ListedDrive::Read::Nothing:
        break;
    }
    return core::texts::ListReadNothing;
}

// A value of a JSON object, or null when empty.
void textOrNull(JsonWriter& json, const char* key, const std::string& text)
{
    // The key is written even when there is no value, so a reader finds the same keys for each
    // drive.
    json.key(key);
    if (text.empty())
        json.null();
    else
        json.value(text);
}

} // namespace

int writeDriveList(const std::vector<platform::ListedDrive>& drives, core::Language language, bool json,
                   std::ostream& out)
{
    if (json) {
        JsonWriter writer;
        beginDocument(writer, "list");
        // path, tests and average_x carry no information here; driveJson writes the same three
        // keys at the head of its document.
        writer.key("path");
        writer.value("");
        writer.key("tests");
        writer.beginArray();
        writer.endArray();
        writer.key("average_x");
        writer.null();
        writer.key("drives");
        writer.beginArray();
        for (const platform::ListedDrive& listed : drives) {
            writer.beginObject();
            textOrNull(writer, "device", listed.device);
            textOrNull(writer, "name", nameOf(listed.drive));
            textOrNull(writer, "drive_device", listed.drive.device);
            writer.key("optical");
            writer.value(listed.drive.optical);
            textOrNull(writer, "medium", mediumWord(listed.drive.medium));
            textOrNull(writer, "mount_point", listed.mountPoint);
            writer.key("read");
            writer.value(readWord(listed.read));
            writer.endObject();
        }
        writer.endArray();
        // Closes the object that beginDocument opened, as no beginObject stands here for it.
        writer.endObject();
        out << writer.text() << '\n';
        return 0;
    }
    // No return is needed: with an empty list the loop below writes nothing.
    if (drives.empty())
        out << core::say(core::texts::ListNone, language) << '\n';
    // Each field is one word or a name: two blanks between them, "-" for one unknown.
    const auto field = [](const std::string& text) { return text.empty() ? std::string("-") : terminalText(text); };
    for (const platform::ListedDrive& listed : drives)
        out << field(listed.device) << "  " << field(nameOf(listed.drive)) << "  "
            << field(mediumWord(listed.drive.medium)) << "  " << field(listed.mountPoint) << "  "
            << core::say(readText(listed.read), language) << '\n';
    return 0;
}

} // namespace kalderyn::cli
