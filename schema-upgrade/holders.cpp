/*
 * Keeps one statement object per name on one connection, owned in a map and handed out by
 * reference. declare makes a holder the first time a name is seen and returns the same object when
 * the name comes again with the same kind and text, so declareStepList can declare a holder shared
 * by several steps or passes without a clash. query and command look a name up and throw when it
 * is missing or of the other kind.
 */
#include "schema-upgrade/holders.h"

#include "dbaccess/error.h"
#include "schema-upgrade/steplist.h"

namespace upgrade {

Holders::Holders(db::Connection& connection) : connection_(connection)
{
}

template <class T> T& Holders::declare(const QString& name, const QString& text)
{
    auto it = holders_.find(name);
    if (it != holders_.end()) {
        // The cast is null when the name holds the other kind (a Query asked for as a Command),
        // which is refused just like a different text.
        auto* existing = dynamic_cast<T*>(it->second.get());
        if (!existing || existing->text() != text)
            throw db::ProgrammingError(QStringLiteral("statement holder declared twice with different texts: ") + name);
        return *existing;
    }
    // The map owns the object through unique_ptr, so the returned reference stays valid as later
    // names are added.
    auto holder = std::make_unique<T>(connection_, name, text);
    T& ref = *holder;
    holders_.emplace(name, std::move(holder));
    return ref;
}

db::Query& Holders::declareQuery(const QString& name, const QString& text)
{
    return declare<db::Query>(name, text);
}

db::Command& Holders::declareCommand(const QString& name, const QString& text)
{
    return declare<db::Command>(name, text);
}

void Holders::declareStepList()
{
    for (const Pass* pass : {&mainPass(), &secondPass()}) {
        for (const Step& step : stepList()) {
            // Only a guarded step has a guard query; an unconditional step starts with its
            // actions.
            if (step.kind != StepKind::Unconditional)
                declareQuery(holderName(step.guard.holder, *pass), guardText(step, *pass));
            for (const Action& action : step.actions) {
                if (action.guard.exists())
                    declareQuery(holderName(action.guard.holder.holder, *pass), guardText(action.guard, *pass));
                const QString first = holderName(action.first.holder, *pass);
                const QString firstText = QString::fromUtf8(action.first.text);
                switch (action.kind) {
                case ActionKind::Execute:
                    declareCommand(first, firstText);
                    break;
                case ActionKind::SeedGuarantee:
                    declareQuery(first, firstText);
                    declareQuery(holderName(action.second.holder, *pass), QString::fromUtf8(action.second.text));
                    break;
                case ActionKind::NormaliseFirmNames: {
                    declareQuery(first, firstText);
                    db::Command& update =
                        declareCommand(holderName(action.second.holder, *pass), QString::fromUtf8(action.second.text));
                    // When the step list names a parameter, the update marks it Untyped here,
                    // before any run binds it.
                    if (action.second.untypedParameter)
                        update.setParameterType(QString::fromLatin1(action.second.untypedParameter),
                                                db::Statement::ParameterType::Untyped);
                    break;
                }
                }
            }
        }
    }
}

const db::Statement* Holders::find(const QString& name) const
{
    auto it = holders_.find(name);
    return it == holders_.end() ? nullptr : it->second.get();
}

db::Query& Holders::query(const QString& name) const
{
    // find gives a const pointer; casting the const away lets a const Holders hand out a statement
    // that callers bind and open.
    if (auto* q = dynamic_cast<db::Query*>(const_cast<db::Statement*>(find(name))))
        return *q;
    throw db::ProgrammingError(QStringLiteral("no query holder named ") + name);
}

db::Command& Holders::command(const QString& name) const
{
    if (auto* c = dynamic_cast<db::Command*>(const_cast<db::Statement*>(find(name))))
        return *c;
    throw db::ProgrammingError(QStringLiteral("no command holder named ") + name);
}

QStringList Holders::names() const
{
    QStringList out;
    // std::map keeps its keys sorted, so the names come out in QString order, not in the order
    // they were declared.
    for (const auto& [name, holder] : holders_)
        out.append(name);
    return out;
}

} // namespace upgrade
