#pragma once

#include "tools/fftsolver/fields/ElasticityLaplaceStokesBrinkmanImage.h"

#include <string>

namespace tessaro::fft {

// The fields whose homogenisation yields an effective material tensor: the
// tensor's name depends on whether the unknown is strain-like ("Stiffness"
// first) or stress-like ("Compliance" first).
class ElasticityLaplaceImage : public ElasticityLaplaceStokesBrinkmanImage
{
public:
    using ElasticityLaplaceStokesBrinkmanImage::ElasticityLaplaceStokesBrinkmanImage;
    ~ElasticityLaplaceImage() override = default;

    // The values and the integration rule of the other field (fields of one
    // storage length only: else "can not use operator=() for
    // ElasticityLaplaceTensors of different length"). The stored-copy names,
    // the flag and lastLoaded stay the target's own.
    ElasticityLaplaceImage& operator=(const ElasticityLaplaceImage& other);
    ElasticityLaplaceImage& operator=(const double& value)
    {
        ElasticityLaplaceStokesBrinkmanImage::operator=(value);
        return *this;
    }

    virtual std::string getMaterialTensorName() const = 0;
    virtual std::string getDualMaterialTensorName() const = 0;

    // Adds v[c] to component c of every point, over the stored row length
    // (the padding doubles take it too).
    void addConstant(const double* v);

    // Two stored copies of the values, read back whole by name (a missing,
    // short or long file is fatal); lastLoaded tells which was read last
    // (0 first, 1 second; 0 before any).
    void setFirstFileName(const std::string& name) { firstFileName = name; }
    void setSecondFileName(const std::string& name) { secondFileName = name; }
    const std::string& getFirstFileName() const { return firstFileName; }
    const std::string& getSecondFileName() const { return secondFileName; }
    void loadFirstFile();
    void loadSecondFile();
    int getLastLoaded() const { return lastLoaded; }

    // Free for the derived fields; false after construction.
    bool getFlag() const { return flag; }
    void setFlag(bool value) { flag = value; }

private:
    std::string firstFileName;
    std::string secondFileName;
    bool flag = false;
    int lastLoaded = 0;
};

}  // namespace tessaro::fft
