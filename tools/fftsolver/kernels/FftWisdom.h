#pragma once

// FFT plans measured by one run, kept for the next. Measuring the plans of a
// 256^3 field takes seconds to minutes; with the wisdom of an earlier run on
// the machine the planner rebuilds the same plans at once, and runs on one
// machine transform alike from run to run.

#include <string>

namespace tessaro::fft {

// The machine's wisdom file in the settings folder (TESSARO_SETTINGS_DIR,
// else ~/.config/Tessaro2017): "FftWisdom_<host name>.txt", one file per
// machine since a plan measured on one processor is no plan for another.
// Empty when the settings folder does not exist: a console run creates no
// settings folders.
std::string fftWisdomFile();

// Adds the plans of the file to the library's wisdom (starting the library's
// threads first, whose plans the file names). A missing, unreadable or
// foreign file is ignored: the planner then measures. True when the file was
// read.
bool loadFftWisdom(const std::string& path);

// Writes the library's wisdom to the file: to a temporary beside it, renamed
// over it, so that a run reading it while another writes never reads half a
// file. False (and the file unchanged) on failure.
bool saveFftWisdom(const std::string& path);

// The longest the measuring planner searches for one plan before it takes
// the best it has (at worst the estimated plan): a run without kept plans
// measures the pair of a 256^3 field in about a minute, longer on a busy
// machine. A run with kept plans finds them in the wisdom at once.
constexpr double kMeasuredPlanningSeconds = 10.0;
void limitPlanningTime(double seconds);

}  // namespace tessaro::fft
