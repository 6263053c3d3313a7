/*
 * Holds the fixed texts of the setup wizard: captions of its controls and steps, the lines of its
 * summary, its warnings and questions, and the messages at the end of a run. Most are TLangText
 * pairs whose first text is Russian and second English. A few are plain strings that stay the same
 * whatever the language. Texts holding "%s" are filled through Format. The pairs ending in 1 and 2
 * are the parts before and after a directory path, so a caller joins part 1, the path and part 2
 * in that order.
 */
#pragma once
// The texts of the wizard and its windows, Russian and English (TLangText, app/LangText.h).
#include <string>
#include <string_view>

#include "app/LangText.h"

namespace niv {

// Replaces the first "%s" of a text.
std::string Format(std::string_view text, std::string_view value);

namespace texts {

// Left panel. The company line and the address are ours; "URL:  " is put before the address.
inline constexpr const char* kCompany = "NIV Systems";
inline constexpr const char* kAddress = "www.nivsystems.example";
inline constexpr const char* kUrlPrefix = "URL:  ";

// Design captions of the controls.
inline constexpr TLangText kBtnPrev{"< Назад", "Back"};
// kBtnNext reads "Next" in English, while the step button text kNext further on reads "Next >";
// the two are separate constants, so changing one does not change the other.
inline constexpr TLangText kBtnNext{"Далее >", "Next"};
inline constexpr TLangText kBtnExit{"Выход", "Exit"};
// The Russian text breaks the line with CR LF and pads its second line with leading and trailing
// blanks. The English breaks it without padding, so the two lay out differently in the label.
inline constexpr TLangText kLabel1{"Вас приветствует программа\r\n      установки  системы  ",
                                   "You are welcomed with a program\r\nof installation of system"};
inline constexpr TLangText kLabel2{"ВНИМАНИЕ!", "WARNING!"};
inline constexpr TLangText kLabel3{
    "Эта программа защищена законом об авторском праве. Установка и использование системы "
    "разрешены только на условиях лицензионного соглашения, которое будет показано далее.",
    "This program is protected by copyright law. The system may be installed and used only "
    "under the terms of the licence agreement shown on the next page."};
inline constexpr TLangText kTypeInstRadioGroup{"Тип установки  ", "Type of installation"};
inline constexpr TLangText kTypeFull{"Полная", "Full"};
inline constexpr TLangText kTypeCustom{"Выборочная", "Custom"};
inline constexpr TLangText kCheckBox1{"Установка с параметрами по умолчанию ( рекоменд.)",
                                      "Installation by default"};
inline constexpr TLangText kGroupBox1{"Каталог", "Directory"};
// The Russian memo text is kept as three pieces, the first two ending in a blank so that, joined
// in order, they read as one sentence. The English is a single string, so each language has to be
// edited in its own form.
inline constexpr const char* kMemo1Ru[] = {"Программа установки произведет ", "копирование файлов ",
                                           "системы в указанный ниже каталог."};
inline constexpr const char* kMemo1En =
    "The setup will make copying files of the system to the directory below";
inline constexpr TLangText kBtnSelDir{"Выбрать", "Browse"};
inline constexpr TLangText kLabel5{"Выберите подсистемы для установки",
                                   "Select subsystems for installation"};
inline constexpr TLangText kGroupBox2{"Описание подсистемы", "The description of a subsystem"};
inline constexpr TLangText kLabel6{"Папка программы", "Program folder"};
inline constexpr TLangText kLabel7{"Существующие папки", "Exists folders:"};
// The backslash is escaped, so the Russian caption shows a single backslash between its two verbs.
inline constexpr TLangText kActAddDelete{"Добавить \\ Удалить подсистемы", "Add/Delete subsystems"};
inline constexpr TLangText kActUninstall{"Деинсталляция системы", "Uninstall system"};
inline constexpr TLangText kLabel4{"Доступно на диске:", "Free on disk:"};
inline constexpr TLangText kLabel13{"Требуется:", "Required:"};
inline constexpr TLangText kUninstallLabel{"Система будет деинсталлирована",
                                           "System will be uninstalled"};

// Step captions and buttons.
inline constexpr TLangText kStep1{"Установка системы ", "Installation of system "};
// kStep2 to kStep7 are complete captions. Only kStep1, kStep8Install and the English
// kStep8AddDelete end in a blank that separates a following name.
inline constexpr TLangText kStep2{"Лицензионное соглашение", "The license agreement"};
inline constexpr TLangText kStep3{"Выбор типа установки", "Select install type"};
inline constexpr TLangText kStep4{"Выбор устанавливаемых подсистем",
                                  "Select of installed subsystems"};
inline constexpr TLangText kStep5{"Выбор программной группы", "Select program group"};
inline constexpr TLangText kStep6{"Выбор действия", "Select process"};
inline constexpr TLangText kStep7{"Выбор добавляемых/удаляемых подсистем",
                                  "Select of add/delete subsystems"};
inline constexpr TLangText kStep8Install{"Установка системы ", "Installation of "};
// The Russian caption has no blank before the name, as it always had.
inline constexpr TLangText kStep8AddDelete{"Добавление / удаление подсистем", "Add/Delete of "};
// Ends in CR LF, so a text put after it, such as kLabel8Install or kLabel8AddDelete, starts on a
// second line. In English that second line begins with "system"; in Russian the head already holds
// that word.
inline constexpr TLangText kLabel8Head{"Программа инсталляции системы\r\n",
                                       "The installation routine of\r\n"};
inline constexpr TLangText kLabel8Install{"готова к копированию файлов.",
                                          "system is ready to copying files."};
inline constexpr TLangText kLabel8AddDelete{"готова к добавлению/удалению подсистем.",
                                            "system is ready to add/delete subsystems."};
inline constexpr TLangText kNext{"Далее >", "Next >"};
inline constexpr TLangText kAgree{"Согласен", "I Agree"};
inline constexpr TLangText kInstall{"Установить", "Install"};
inline constexpr TLangText kAddDel{"Выполнить", "Add/Del"};

// Summary.
inline constexpr TLangText kInstallationType{"Тип установки:", "Installation type:"};
// The three leading blanks indent these values relative to the heading lines around them, which
// have none.
inline constexpr TLangText kFull{"   полная", "   full"};
inline constexpr TLangText kCustom{"   выборочная", "   custom"};
inline constexpr TLangText kSelected{"Выбранные подсистемы:", "Selected subsystems:"};
inline constexpr TLangText kDirectory{"Каталог:", "Directory:"};
inline constexpr TLangText kAdded{"Добавляемые подсистемы:", "Added subsystems:"};
inline constexpr TLangText kDeleted{"Удаляемые подсистемы:", "Deleted subsystems:"};

// Messages.
inline constexpr TLangText kNetworkDisk{
    "Сетевой диск должен быть подключен. Инсталляция будет прервана",
    "Network disk must be mapped. Installation failed"};
inline constexpr TLangText kNoSpace{"Недостаточно места на диске",
                                    "There is not enough place on the disk"};
inline constexpr const char* kNoDirectory = "Не указан каталог!";  // Russian in both languages
inline constexpr TLangText kDistributionInside{"Каталог установки содержит дистрибутив",
                                               "The target directory contains the distribution"};
// The trailing blank separates this text from whatever is appended to it.
inline constexpr TLangText kBadGroupName{"Недопустимое имя программной группы ",
                                         "Invalid program group name "};
// Holds one "%s" for Format. Format replaces only the first placeholder, so a second one added
// here would stay as typed; kDriveError below follows the same rule.
inline constexpr TLangText kGroupExists{
    "Программная группа %s уже существует и будет изменена. Продолжить?",
    "Program group %s already exists and will be changed. Continue?"};
inline constexpr TLangText kDriveError{"Ошибка чтения диска %s:", "Drive %s: reading error"};
inline constexpr const char* kDirSelectCaption = "Выбор каталога";  // in every language
// A plain string: unlike most texts here, it has no English form.
inline constexpr const char* kCancel = "Отмена";

// Questions about an existing target directory: the texts before and after the path.
inline constexpr TLangText kOnlyNewDir1{"Директория ", "Folder "};
inline constexpr TLangText kOnlyNewDir2{" уже существует. Выберите другую директорию",
                                        " already exists. Choose any folder"};
// Worked example in English: kDirExists1, then "C:\NIV", then kDirExists2 gives "Directory C:\NIV
// exists.", then CR LF, then " Continue?".
inline constexpr TLangText kDirExists1{"Директория ", "Directory "};
inline constexpr TLangText kDirExists2{" уже существует.\r\n Продолжить?",
                                       " exists.\r\n Continue?"};
// The English wording puts the path in mid-sentence ("The data in C:\NIV directory will be
// deleted."), whereas the Russian puts it at the end of its first part.
inline constexpr TLangText kDataDeleted1{"Все данные в директории ", "The data in "};
inline constexpr TLangText kDataDeleted2{" будут уничтожены.\r\n Продолжить?",
                                         " directory will be deleted.\r\n Continue?"};
inline constexpr TLangText kDriveRoot1{"Возможно директория ", "Probably "};
inline constexpr TLangText kDriveRoot2{
    " является корневым каталогом диска.\r\nВсе данные будут уничтожены. Продолжить?",
    " directory is the root of the disk.\r\nData will be deleted. Continue?"};

// Final messages.
inline constexpr TLangText kInstallDone{"Инсталляция завершена", "Installation is completed"};
// Together with kInstallDone, these come as pairs of a completed text and an interrupted text, one
// pair each for install, add/delete and uninstall.
inline constexpr TLangText kInstallBroken{"Установка была прервана",
                                          "Installation was interrupted"};
inline constexpr TLangText kAddDeleteDone{"Добавление/удаление подсистем завершено",
                                          "Add/Delete subsystems is completed"};
inline constexpr TLangText kAddDeleteBroken{"Добавление/удаление подсистем не завершено полностью",
                                            "Add/Delete subsystems was not completed"};
inline constexpr TLangText kUninstallDone{"Деинсталляция завершена", "Installation is completed"};
inline constexpr TLangText kUninstallBroken{"Деинсталляция не завершена",
                                            "Installation was interrupted"};

// Background window.
inline constexpr TLangText kBackCaption{"Установка системы ", "Installation of system "};

}  // namespace texts
}  // namespace niv
