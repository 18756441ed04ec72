#pragma once

#include "maker/collect/ReadingSchedule.h"

#include <QString>

// The desk's settings, kept per user (QSettings): who uses this desk, the schedule of its
// readings and whether closing the window leaves it in the system tray. Each call reads or writes
// the stored value, so every page and dialog sees the same at once.
namespace DeskSettings {

// 使用者: the name the owner list and every history line carry. The system's user name until
// the maker names one.
QString userName();
// An empty or blank name goes back to the system's.
void setUserName(const QString& name);

// Every 10 minutes until the maker changes it; the minutes kept within the schedule's bounds.
ReadingSchedule readingSchedule();
void setReadingSchedule(const ReadingSchedule& schedule);

// 关闭窗口时留在系统托盘: off until the maker turns it on.
bool keepsInTray();
void setKeepsInTray(bool keep);

} // namespace DeskSettings
