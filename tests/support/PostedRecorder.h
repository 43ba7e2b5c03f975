#pragma once
// Records what the update engine posts to the application center; Drain
// delivers what is queued, as the UI thread does at idle.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <string>
#include <utility>
#include <vector>

namespace qltest {

// One notification as the window would receive it.
struct Posted
{
    std::u16string id;
    QL::RCPtr<QL::LRefCountedObject> data;
};

class PostedRecorder
{
public:
    PostedRecorder();
    ~PostedRecorder();
    PostedRecorder(const PostedRecorder&) = delete;
    PostedRecorder& operator=(const PostedRecorder&) = delete;

    std::vector<Posted> Drain();

private:
    class Client;
    QL::RCPtr<Client> m_client;
};

// (new, old) pairs of every device- or file-state change of that id in the list.
std::vector<std::pair<int, int>> StateChanges(const std::vector<Posted>& posted, const char16_t* id);
std::vector<std::pair<int, int>> DeviceStateChanges(const std::vector<Posted>& posted);
int CountOf(const std::vector<Posted>& posted, const char16_t* id);

} // namespace qltest
