// nivuinst.exe: the uninstaller (Uninstaller.h).
#include <memory>

#include "Uninstaller.h"
#include "app/Strings.h"
#include "forms/Agent.h"
#include "forms/Application.h"
#include "forms/MessageBox.h"
#include "platform/Exceptions.h"

int main() {
  // The application's window owns the boxes.
  auto application = std::make_unique<forms::TApplication>();
  // The user's agent is made before the setup program starts, so that a script's place in it is
  // shared with that program (it goes on where the uninstaller stands, and hands back after).
  (void)forms::CurrentAgent();
  try {
    return niv::uninst::RunUninstaller(niv::JoinedCommandLine());
  } catch (const plat::Exception& e) {
    forms::ShowMessageBox(e.ClassName() + ": " + e.Message(), "", forms::MB_TASKMODAL);
  }
  return niv::uninst::kNothingRemoved;
}
