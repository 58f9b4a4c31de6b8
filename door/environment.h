// Environment detection: the multitasker, DESQview awareness, RIP, the report.
#pragma once

#include <cstdint>
#include <string_view>

void DetectMultitasker();
std::uint16_t DesqviewAwareOn();
void DesqviewPause();
bool DetectRip();
void ReportEnvironment(std::string_view driverText);
