#include "platform/headless/HeadlessPlatform.h"

namespace vorn {
bool ParseKeyScript(const std::string&, std::vector<ScriptStep>&, std::string&) { return true; }
HeadlessPlatform::HeadlessPlatform(Surface& surface, std::vector<ScriptStep> script) : surface_(surface), script_(script.begin(), script.end()) {}
std::string HeadlessPlatform::PollKey() { return "\x1b"; }
void HeadlessPlatform::FlushKeyboard() { queue_.clear(); }
float HeadlessPlatform::ClockSeconds() { return static_cast<float>(clock_); }
}  // namespace vorn
