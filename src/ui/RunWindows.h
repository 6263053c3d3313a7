#pragma once
// The windows of a run of setup.exe, registered with the start-up by an explicit call from main
// (a registrar object in a static library would be dropped by the linker).
namespace niv {

// The application, the background window as its main window, the wizard, and the message loop
// until the main window closes; then the wizard is freed.
void RunWizardWindows();
// Makes RunWizardWindows the start-up's windows of the run.
void RegisterWizard();

}  // namespace niv
