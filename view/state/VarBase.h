#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

// One named view-state variable. Widgets connect to the typed set slots and
// change signals directly; a class overrides the slots of its own type, the
// others stay without effect.
class VarBase : public QObject
{
    Q_OBJECT

public:
    explicit VarBase(const QString& name);
    ~VarBase() override;

    const QString& name() const { return m_name; }

    // Writes the value under the variable's name.
    virtual void write(SettingsMap& map) = 0;
    // Reads the value under the variable's name through the matching set.
    virtual void read(SettingsMap& map, int version) = 0;
    // True when nothing is wrong; otherwise message tells why.
    virtual bool checkPreconditions(QString& message);
    virtual bool checkParameters(QString& message);
    // A new parentless variable of the same class, name and value.
    virtual VarBase* clone() const = 0;

public slots:
    virtual void set(int value);
    virtual void set(float value);
    virtual void set(double value);
    virtual void set(bool value);
    virtual void set(QString value);
    virtual void set(std::vector<int> value);
    virtual void set(std::vector<double> value);
    virtual void set(int index, int value);

public:
    // Takes over the value of a variable of the same class and name.
    virtual void assign(const VarBase& other) = 0;

signals:
    void changed();
    void changed(int value);
    void changed(float value);
    void changed(double value);
    void changed(bool value);
    void changed(QString value);
    void changed(std::vector<int> value);
    void changed(std::vector<double> value);
    void changed(int index, int value);

protected:
    // For kinds built in two steps (a nameless construction, then an init
    // that names them); nothing renames a variable once it is in use.
    void setName(const QString& name);

private:
    QString m_name;
};

}  // namespace tessaro
