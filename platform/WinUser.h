#pragma once
// The windowing vocabulary in one include: window objects, messages,
// timers, the caret, cursors, input state and system metrics.
#include "platform/Caret.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/Window.h"
