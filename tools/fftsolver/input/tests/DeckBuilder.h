#pragma once

#include "tools/fftsolver/input/ParameterFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft::testing {

// A parameter tree built in memory: set("input/Mesh/ResolutionX", "1"); a
// later set of the same path replaces the text.
class DeckBuilder
{
public:
    DeckBuilder& set(const std::string& path, const std::string& text)
    {
        for (auto& entry : m_entries) {
            if (entry.first == path) {
                entry.second = text;
                return *this;
            }
        }
        m_entries.emplace_back(path, text);
        return *this;
    }

    DeckBuilder& set(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        for (const auto& [path, text] : entries)
            set(path, text);
        return *this;
    }

    // Every key the base table requires, in the 2014 layout.
    DeckBuilder& withRequiredBaseKeys()
    {
        return set({{"input/Mesh/ResolutionX", "1e-06"},
                    {"input/Mesh/ResolutionY", "1e-06"},
                    {"input/Mesh/ResolutionZ", "1e-06"},
                    {"input/Mesh/InputTstFile", "structure.tst"},
                    {"input/Mesh/BoxelUnits", "m"},
                    {"input/MaterialData/EModulUnit", "GPa"},
                    {"input/Solution/Noisy", "1"},
                    {"input/Solution/IterativeMethod", "CG"},
                    {"input/Solution/GreenOperator", "Basic"},
                    {"input/Solution/maxIter", "100"},
                    {"input/Solution/maxRunTime", "24"},
                    {"input/Solution/ConvergenceCriterion", "1e-4"},
                    {"input/Solution/EstimateMemory", "0"},
                    {"Postprocessing/WriteEffectiveMatrix", "1"},
                    {"Postprocessing/EffectiveMatrixFilename", "matrix.txt"},
                    {"Postprocessing/SaveRestartFile", "restart.zuz"}});
    }

    // Every key the elasticity table requires as well, in the 2014 layout.
    DeckBuilder& withRequiredKeys()
    {
        withRequiredBaseKeys();
        return set({{"Postprocessing/ComputeLoadCaseList", "1"},
                    {"Postprocessing/StressComponents", "X"},
                    {"Postprocessing/StrainComponents", "X"},
                    {"Postprocessing/DisplacementComponents", "X"},
                    {"Postprocessing/EquivalencePrinciple", "Energy"}});
    }

    // A new tree of the entries; an empty text makes a present, empty element.
    ParameterFile root() const
    {
        XmlNode top = XmlNode::createTopNode("kestrane");
        for (const auto& [path, text] : m_entries) {
            XmlNode node = top.childByPath(path, true, '/');
            if (!text.empty())
                node.addText(text);
        }
        return top;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// Swallows standard output for its lifetime, also while an exception unwinds.
class QuietStdout
{
public:
    QuietStdout() { ::testing::internal::CaptureStdout(); }
    ~QuietStdout() { ::testing::internal::GetCapturedStdout(); }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};

}  // namespace tessaro::fft::testing
