#pragma once

// The command errors live with the other error types in core, so that every
// layer throws them; this header keeps their old place for the commands.
#include "core/errors/CmdError.h"
