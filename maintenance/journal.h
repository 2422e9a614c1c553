#pragma once

// A run's journal. The engine records what happens as typed entries; every
// sink added hears every entry, in the order the sinks were added. A window,
// the unattended account, the plan and the tests are sinks; an entry type
// added to a journal reaches all of them without touching any of them.

#include <QList>

#include <initializer_list>
#include <variant>

namespace maintenance {

template <class... Entries> class Journal {
public:
    using Entry = std::variant<Entries...>;

    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void record(const Entry& entry) = 0;
    };

    Journal() = default;
    Journal(std::initializer_list<Sink*> sinks) : sinks_(sinks) { }

    void add(Sink& sink) { sinks_.append(&sink); }
    void record(const Entry& entry) const
    {
        for (Sink* sink : sinks_)
            sink->record(entry);
    }

private:
    QList<Sink*> sinks_;
};

// A visitor made of lambdas, one per entry type a sink cares for; entries
// none of them takes are passed over:
//     std::visit(Handle{[&](const StepDone& e) { ... }}, entry);
template <class... Handlers> struct Handle : Handlers... {
    using Handlers::operator()...;
    template <class Other> void operator()(const Other&) const { }
};
template <class... Handlers> Handle(Handlers...) -> Handle<Handlers...>;

} // namespace maintenance
