// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's own controls, one class a file.
#include "answerbox.h"
#include "clicklabel.h"
#include "focusring.h"
#include "linebox.h"
#include "linemarks.h"
#include "linevalidator.h"
#include "picturebox.h"
#include "picturebutton.h"
#include "pictures.h"
#include "teachermarks.h"
