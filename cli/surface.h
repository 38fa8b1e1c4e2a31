// kalderyn-cli --surface: the surface scan of the medium under a path, its progress
// line, its text or JSON document, and its map file.
#pragma once

#include "options.h"
#include "session.h"

#include "core/stored.h"
#include "core/surfacescan.h"

#include <functional>

#include <iosfwd>
#include <string>

namespace kalderyn::cli {

// The scan finished and found unreadable blocks: scripts can test for it. (0 when it
// finished otherwise, whatever the verdict; 5 when it was cut, its partial result written.)
inline constexpr int ExitDamaged = 6;

// The result as text, in language: the verdict first, how the medium was read, the
// buckets, the unreadable, slow and recovered areas with the files there, the files at
// risk. Names are made safe for a terminal.
std::string surfaceText(const core::SurfaceResult& result, const core::FilesAtRisk& risk, const std::string& device,
                        core::Language language, char decimalSeparator);
// The result as the JSON document (source "surface"); its sentences in language.
// kept: where the scan was kept, when it was.
std::string surfaceJson(const core::SurfaceResult& result, const core::FilesAtRisk& risk, const std::string& path,
                        const std::string& device, core::Language language,
                        const std::optional<KeptResult>& kept = std::nullopt);

// 0 finished, ExitDamaged finished with unreadable blocks, 5 cut.
int surfaceExitStatus(const core::SurfaceResult& result);

// Runs --surface on the real medium, stopping at the next read on Ctrl-C (or SIGTERM,
// SIGHUP): the progress on err as statusLine says, the result on out, the map saved
// every few seconds and at the end when --map is given, the speed across the medium
// written as a drive scan's curve with --curve. A finished scan is handed to keep
// (unless --no-save), what keeping found said on err. Returns the exit status.
int runSurface(const Options& options, core::Language language, char decimalSeparator, std::ostream& out,
               std::ostream& err, StatusLine statusLine,
               const std::function<core::KeepOutcome(core::StoredResult&)>& keep = {});

} // namespace kalderyn::cli
