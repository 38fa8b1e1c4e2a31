// The program's end, after its event loop has returned.
#pragma once

namespace kalderyn::ui {

class TForm1;
class TForm2;

// Asks a test, a walk or a drive's tests still under way to stop at their next block,
// folder or read, all at once, and waits a little for them (0.7 s for all together). A drive that holds one read in the
// kernel must not keep the program from ending: past that short wait the process ends at once, without waiting for the
// reading thread, which lingers until the kernel lets it go (the settings were written
// when they changed; nothing else is kept). Returns status when everything has ended.
int leaveProgram(int status, TForm1& form1, TForm2& form2);

} // namespace kalderyn::ui
