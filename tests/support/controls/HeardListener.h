#pragma once
// A listener that keeps, for each notification it hears, a record made the
// moment it arrives (the id and what the test wants of the parameter), and
// can run a reaction then, inside the send.
#include <ql/NotificationClient.h>
#include <ql/NotificationDistributor.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace qlharness {

// `Heard` has at least a std::string `id`.
template <typename Heard>
class HeardListener : public QL::LNotificationClient
{
public:
    // Registers with the distributor for each id.
    void Listen(const QL::RCPtr<QL::LNotificationDistributor>& from, std::initializer_list<const char16_t*> ids)
    {
        for (const char16_t* id : ids)
            this->RegisterForNotification(from, id);
    }

    // The ids heard, in order.
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const Heard& h : heard)
            ids.push_back(h.id);
        return ids;
    }

    std::vector<Heard> heard;
    std::function<void(const std::string& id)> react;

protected:
    ~HeardListener() override = default;

    // Keeps the record, then runs the reaction.
    void Record(const Heard& h)
    {
        heard.push_back(h);
        if (react)
            react(h.id);
    }
};

} // namespace qlharness
