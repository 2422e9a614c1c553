#pragma once

// The named statement holders of the upgrade window: one object
// per name, each with its fixed text, all on MyConnection1. They are made
// once, from the step list, for both passes.

#include "dbaccess/query.h"
#include "dbaccess/statement.h"

#include <QStringList>
#include <map>
#include <memory>

namespace upgrade {

class Holders {
public:
    explicit Holders(db::Connection& connection);

    // Makes the holders of every step for the main and the second pass.
    void declareStepList();

    // Declares a holder; declaring a name again must repeat the same kind and text.
    db::Query& declareQuery(const QString& name, const QString& text);
    db::Command& declareCommand(const QString& name, const QString& text);

    db::Query& query(const QString& name) const;
    db::Command& command(const QString& name) const;
    // Any holder by name, of either kind (nullptr when there is none), and
    // every name declared: how the tests compare the holders with their own
    // quoted texts.
    const db::Statement* find(const QString& name) const;
    QStringList names() const;
    db::Connection& connection() const { return connection_; }

private:
    template <class T> T& declare(const QString& name, const QString& text);

    db::Connection& connection_;
    std::map<QString, std::unique_ptr<db::Statement>> holders_;
};

} // namespace upgrade
