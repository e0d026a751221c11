/*
 * Builds the overlay lines for watched counters and variables. Each GetText asks its source anew,
 * the installed lookup or VarDB, and overwrites line_, so a returned reference changes its text at
 * the next call. All counter objects share one lookup.
 */
#include "app/DebugObjects.h"

#include "app/VarDB.h"

namespace {

// Built on first use, so SetLookup works even during static initialization.
CounterDebugObject::Lookup& CounterLookup()
{
    static CounterDebugObject::Lookup lookup;
    return lookup;
}

} // namespace

void CounterDebugObject::SetLookup(Lookup lookup) { CounterLookup() = std::move(lookup); }

const std::string& CounterDebugObject::GetText()
{
    CounterValues values;
    const Lookup& lookup = CounterLookup();
    if (!found_) {
        found_ = lookup && lookup(name_, values);
        line_ = "Counter" + name_ + " not found!";
        return line_;
    }
    // Calling an empty std::function throws, hence the test first. A counter that disappears must
    // be found again before its values show.
    if (!lookup || !lookup(name_, values)) {
        found_ = false;
        line_ = "Counter" + name_ + " not found!";
        return line_;
    }
    line_ = "Counter " + name_ + ": val: " + std::to_string(values.val) + " [" + std::to_string(values.minVal) + ";"
        + std::to_string(values.maxVal) + "] ; val1:" + std::to_string(values.val1) + " ["
        + std::to_string(values.minVal1) + ";" + std::to_string(values.maxVal1) + "]";
    return line_;
}

const std::string& VarDebugObject::GetText()
{
    VarDB* vars = VarDB::Instance();
    line_ = "Var " + name_ + ": val: " + std::to_string(vars->GetInt(name_, 0)) + " ; text: " + vars->GetString(name_, "");
    return line_;
}
