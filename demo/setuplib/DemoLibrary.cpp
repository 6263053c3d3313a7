// The setup library of the demo distribution's core subsystem. It asks one question, the port of
// the demo server (at the console, when the user chose the detailed questions; without an answer
// there, as with the default parameters, the port of its "Parameter", "port=8080"), writes the
// configuration file "nivdemo.ini" into the target directory, and removes it again in an
// uninstall or when the run is aborted.
//
// Like any library of the machine it reaches the machine's files through the platform layer,
// as a Windows library reaches them through the Windows API. Every export is a C boundary: no
// exception leaves it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Files.h"
#include "platform/Stream.h"
#include "setuplib/SetupLibInterface.h"

namespace {

constexpr int kDefaultPort = 8080;

NivLogCallback logCallback = nullptr;
NivProgressCallback progressCallback = nullptr;
std::string parameter;
std::string installDir;
uint8_t regime = 0;
uint8_t level = 0;
int port = kDefaultPort;
bool written = false;

void Log(const std::string& text) {
  if (logCallback) logCallback((" nivdemo: " + text).c_str());
}

bool Report(int32_t position, const std::string& message) {
  return !progressCallback || progressCallback(position, message.c_str(), 0) != 0;
}

std::string ConfigFile() {
  return installDir + "\\nivdemo.ini";
}

// The port of "port=N" in the parameter, or the default.
int DefaultPort() {
  const size_t at = parameter.find("port=");
  if (at == std::string::npos) return kDefaultPort;
  const int value = std::atoi(parameter.c_str() + at + 5);
  return value > 0 && value < 65536 ? value : kDefaultPort;
}

// The one question, at the console. No answer (no console), an empty or an unusable one keeps
// the default.
int AskPort(int byDefault) {
  std::printf("\nNIV Demo setup: the port of the demo server [%d]: ", byDefault);
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return byDefault;
  const int value = std::atoi(line);
  return value > 0 && value < 65536 ? value : byDefault;
}

void WriteConfig() {
  const std::string text = "[Server]\r\nPort=" + std::to_string(port) + "\r\n";
  plat::TFileStream file(ConfigFile(), plat::fmCreate);
  file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  written = true;
}

void RemoveConfig() {
  if (plat::FileExists(ConfigFile())) plat::FileDelete(ConfigFile());
  written = false;
}

}  // namespace

extern "C" {

NIVSETUP_EXPORT void NIVSETUP_CALL SetLogCallBack(NivLogCallback callback) {
  logCallback = callback;
}

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL SetExternalParameter(const char* text) {
  try {
    parameter = text ? text : "";
    port = DefaultPort();
    return 1;
  } catch (...) {
    return 0;
  }
}

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL SetIUGRegim(uint8_t value) {
  regime = value;
  return value == NIVSETUP_REGIME_INSTALL || value == NIVSETUP_REGIME_UNINSTALL;
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetQuestionsLevel(uint8_t value) {
  level = value;
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetPath(const char* path) {
  try {
    installDir = path ? path : "";
  } catch (...) {
  }
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetProgressCallBack(NivProgressCallback callback) {
  progressCallback = callback;
}

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL AskQuestions() {
  try {
    if (regime != NIVSETUP_REGIME_INSTALL) return NIVSETUP_ANSWER_OK;
    if (level == NIVSETUP_LEVEL_DETAILED) port = AskPort(port);
    Log("port " + std::to_string(port));
    return NIVSETUP_ANSWER_OK;
  } catch (...) {
    return NIVSETUP_ANSWER_FAILED;
  }
}

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL Perform() {
  try {
    if (regime == NIVSETUP_REGIME_UNINSTALL) {
      if (!Report(0, "removing the demo configuration")) return NIVSETUP_ANSWER_FAILED;
      RemoveConfig();
      Log("removed " + ConfigFile());
      return NIVSETUP_ANSWER_OK;
    }
    if (!Report(0, "writing the demo configuration")) return NIVSETUP_ANSWER_FAILED;
    WriteConfig();
    Log("wrote " + ConfigFile());
    return NIVSETUP_ANSWER_OK;
  } catch (const std::exception& error) {
    Log(std::string("cannot write the configuration: ") + error.what());
    return NIVSETUP_ANSWER_FAILED;
  } catch (...) {
    return NIVSETUP_ANSWER_FAILED;
  }
}

NIVSETUP_EXPORT void NIVSETUP_CALL UserAbort() {
  try {
    if (written) {
      RemoveConfig();
      Log("aborted: removed " + ConfigFile());
    }
  } catch (...) {
  }
}

}  // extern "C"
