#pragma once
// The loader's message texts, Russian and English. The English texts are the system's own,
// irregular spellings included; the log always gets them.
#include "app/LangText.h"

namespace niv::loadertexts {

using TPair = TLangText;

// Loading: text + library file name + tail.
inline constexpr TPair kNotLoaded{"Не удалось загрузить ", "not load lybrary  "};
inline constexpr TPair kNotLoadedInstallTail{". Инсталляция будет прервана.",
                                             ".Installation will be aborted"};
inline constexpr TPair kNotLoadedUninstallTail{". Денсталяция будет прервана.",
                                               ".Unnstallation will be aborted"};

// Preparation.
inline constexpr TPair kTreeRefused{"Ошибка при передаче дерева подсистем",
                                    "error of transmission of tree of subsystems"};
inline constexpr TPair kAbortInstall{"Прервать инсталляцию?", "To abort installation?"};
inline constexpr TPair kAbortUninstall{"Прервать деинсталляцию?", "To abort uninstallation?"};
// text + section name + tail
inline constexpr TPair kInvalidParameter{"Неверный параметр. Система ",
                                         "Invalid parameter. Subsystem "};
inline constexpr TPair kInvalidParameterInstallTail{"не будет установлена", "does not installing"};
inline constexpr TPair kInvalidParameterUninstallTail{"не будет удалена", "does not uninstalling"};
// text + library + middle + section name + tail
inline constexpr TPair kNoRegime{"Библиотека ", "library "};
inline constexpr TPair kNoRegimeMiddle{" не поддерживает режим инсталляции.\r\nСистема ",
                                       " do not have install regim.\r\nSubsystem "};
inline constexpr TPair kNoRegimeInstallTail{" не будет установлена", " not will be installed"};
inline constexpr TPair kNoRegimeUninstallTail{" не будет удалена", " not will be uninstalled"};

// Questions and work: text + short name + suffix.
inline constexpr TPair kNotSetUp{"Система ", "subsystem "};
inline constexpr TPair kNotSetUpInstallSuffix{" не была установлена.\r\nПрервать инсталляцию?",
                                              " was not installated.\r\nTo abort installation?"};
inline constexpr TPair kNotSetUpUninstallSuffix{
    " не была удалена.\r\nПрервать деинсталляцию?",
    " was not uninstallated.\r\nTo abort uninstallation?"};

// Unloading: text + short name.
inline constexpr TPair kNotUnloaded{"Не удалось выгрузить библиотеку ", "do not unload library "};

}  // namespace niv::loadertexts
