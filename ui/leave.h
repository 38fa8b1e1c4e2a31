// The program's end, after its event loop has returned.
#pragma once

namespace kalderyn::ui {

class TForm1;
class TForm2;

// Asks a test or a walk still under way to stop at its next block or folder and waits
// a little for it. A drive that holds one read in the kernel must not keep the program
// from ending: past that short wait the process ends at once, without waiting for the
// reading thread, which lingers until the kernel lets it go (the settings were written
// when they changed; nothing else is kept). Returns status when everything has ended.
int leaveProgram(int status, TForm1& form1, TForm2& form2);

} // namespace kalderyn::ui
