#pragma once

// The data folder's files in one include: their names, safe access to them, the replacement of one
// or several of them, and the five formats.

#include "core/DataFormats.h"
#include "core/DataNames.h"
#include "core/FileAccess.h"
#include "core/FileReplacement.h"
