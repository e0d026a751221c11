/*
 * Keeps integers and texts in separate maps, so one name can hold both, and beside them the file
 * that last set each name. Readers share the mutex and return copies; writers hold it exclusively.
 * Setting a value drops the recorded file, so SetSource must follow SetInt or SetString. The
 * range-checked readers are built on GetInt and SourceOf, which lock for themselves, so they call
 * both with the mutex released.
 */
#include "app/VarDB.h"

#include "app/SystemDebug.h"

#include <algorithm>
#include <mutex>

int VarDB::GetInt(const std::string& name, int defaultValue) const
{
    std::shared_lock lock(mutex_);
    auto it = ints_.find(name);
    return it == ints_.end() ? defaultValue : it->second;
}

std::string VarDB::GetString(const std::string& name, const std::string& defaultValue) const
{
    std::shared_lock lock(mutex_);
    auto it = strings_.find(name);
    return it == strings_.end() ? defaultValue : it->second;
}

void VarDB::SetInt(const std::string& name, int value)
{
    std::unique_lock lock(mutex_);
    ints_[name] = value;
    sources_.erase(name);
}

void VarDB::SetString(const std::string& name, const std::string& text)
{
    std::unique_lock lock(mutex_);
    strings_[name] = text;
    sources_.erase(name);
}

void VarDB::SetSource(const std::string& name, const std::string& file)
{
    std::unique_lock lock(mutex_);
    sources_[name] = file;
}

std::string VarDB::SourceOf(const std::string& name) const
{
    std::shared_lock lock(mutex_);
    auto it = sources_.find(name);
    return it == sources_.end() ? std::string() : it->second;
}

int VarDB::GetIntInRange(const std::string& name, int defaultValue, int lower, int upper) const
{
    const int value = GetInt(name, defaultValue);
    if (value >= lower && value <= upper)
        return value;
    // std::clamp needs lower <= upper. With 1..8, a stored 12 gives 8 and a stored -3 gives 1.
    // Unlike Checked, this path keeps no record of past warnings, so every call with such a value
    // logs again.
    const int used = std::clamp(value, lower, upper);
    const std::string file = SourceOf(name);
    LogWarning("Setting " + name + " = " + std::to_string(value) + (file.empty() ? std::string() : " in " + file)
        + " is outside " + std::to_string(lower) + ".." + std::to_string(upper) + "; " + std::to_string(used)
        + " is used");
    return used;
}

int VarDB::GetDuration(const std::string& name, int defaultValue, int upper) const
{
    return Checked(name, defaultValue, 0, upper, false);
}

int VarDB::GetSpeed(const std::string& name, int defaultValue, int lower, int upper) const
{
    return Checked(name, defaultValue, lower, upper, true);
}

int VarDB::Checked(const std::string& name, int defaultValue, int lower, int upper, bool positive) const
{
    const int value = GetInt(name, defaultValue);
    int used = value;
    std::string why;
    // Tested before the range, so that 0 or less falls back to the default rather than to the
    // lower bound. With default 100 and 25..1000, a stored 0 gives 100, 10 gives 25 and 5000 gives
    // 1000. The default is returned here without a range test, so callers must pass one that fits.
    if (positive && value <= 0) {
        used = defaultValue;
        why = "is not above 0; the default " + std::to_string(defaultValue) + " is used";
    } else if (value < lower || value > upper) {
        used = std::clamp(value, lower, upper);
        why = "is outside " + std::to_string(lower) + ".." + std::to_string(upper) + "; " + std::to_string(used)
            + " is used";
    } else {
        return value;
    }
    {
        // This block ends before SourceOf is called, because std::shared_mutex is not recursive
        // and SourceOf locks it again. Testing and inserting in one step lets a single thread log
        // a given pair. The value is part of the key: "fade=0" and "fade=-5" each get their own
        // warning.
        std::unique_lock lock(mutex_);
        if (!warned_.insert(name + "=" + std::to_string(value)).second)
            return used;
    }
    const std::string file = SourceOf(name);
    LogWarning("Setting " + name + " = " + std::to_string(value) + (file.empty() ? std::string() : " in " + file) + " "
        + why);
    return used;
}

bool VarDB::HasInt(const std::string& name) const
{
    std::shared_lock lock(mutex_);
    return ints_.count(name) != 0;
}

bool VarDB::HasString(const std::string& name) const
{
    std::shared_lock lock(mutex_);
    return strings_.count(name) != 0;
}

void VarDB::Copy(const std::string& destination, const std::string& source)
{
    // One lock covers both parts, so no reader sees the integer copied without the text. A part
    // the source lacks stays as it was in the destination. Inserting into a std::map keeps its
    // iterators valid, so creating the destination does not disturb i or s.
    std::unique_lock lock(mutex_);
    auto i = ints_.find(source);
    if (i != ints_.end())
        ints_[destination] = i->second;
    auto s = strings_.find(source);
    if (s != strings_.end())
        strings_[destination] = s->second;
}

void VarDB::Clear()
{
    std::unique_lock lock(mutex_);
    ints_.clear();
    strings_.clear();
    sources_.clear();
    // Forgotten too, so a bad value is reported again after a fresh load.
    warned_.clear();
}

void VarDB::RemoveInt(const std::string& name)
{
    std::unique_lock lock(mutex_);
    ints_.erase(name);
}

void VarDB::Remove(const std::string& name)
{
    std::unique_lock lock(mutex_);
    ints_.erase(name);
    strings_.erase(name);
    sources_.erase(name);
}
