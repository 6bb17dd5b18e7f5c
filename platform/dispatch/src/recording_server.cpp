/*
 * Plays an automation server that logs what it is asked and answers from a script. Install
 * registers a resolver that logs each requested name and hands out objects through Object; a call
 * on such an object comes back to Answer, which logs it and runs the handler stored for that
 * object name, id and kind. Nothing here takes a lock on the records or the script.
 */
#include "dispatch/recording_server.h"

#include <cstdio>

namespace dispatch {

// Keeps only a name and a reference to the server, where the script and the records live. An
// object made again under the same name therefore answers as before, and the server must outlive
// every call on its objects.
class RecordingServer::RecordingObject : public DispatchObject {
 public:
  RecordingObject(RecordingServer& server, std::string name) : server_(server), name_(std::move(name)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    return server_.Answer(name_, id, kind, args);
  }

 private:
  RecordingServer& server_;
  std::string name_;
};

// An I4 argument of 5 in a property read of id 16 gives "application 0x10 get(VT_I4 5)".
std::string RecordedCall::Describe() const {
  char head[64];
  std::snprintf(head, sizeof head, " 0x%X %s(", static_cast<unsigned>(id), InvokeKindName(kind));
  std::string out = object + head;
  for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i].Describe();
  return out + ")";
}

RecordingServer::RecordingServer() = default;
// resolver_ is the last member and so is destroyed first: the registration ends before the maps
// its lambda uses are gone.
RecordingServer::~RecordingServer() = default;

void RecordingServer::Install() {
  resolver_ =
      std::make_unique<ScopedClassResolver>([this](const std::u16string& name) -> std::shared_ptr<DispatchObject> {
        // Logged before the look-up, so refused names show up as well.
        attempts_.push_back(name);
        auto served = served_.find(name);
        // The server stands for the whole machine: what it does not serve is not there.
        if (served == served_.end()) throw OleException(kClassNotRegistered);
        return Object(served->second);
      });
}

void RecordingServer::Serve(const std::u16string& name, const std::string& objectName) { served_[name] = objectName; }

// The map holds weak references, so the server itself keeps no object alive and IsAlive reflects
// the outside holders. Once the last of them lets go, the next request makes a new object under
// the same name.
std::shared_ptr<DispatchObject> RecordingServer::Object(const std::string& name) {
  if (std::shared_ptr<DispatchObject> existing = objects_[name].lock()) return existing;
  auto object = std::make_shared<RecordingObject>(*this, name);
  objects_[name] = object;
  return object;
}

bool RecordingServer::IsAlive(const std::string& name) const {
  auto it = objects_.find(name);
  return it != objects_.end() && !it->second.expired();
}

void RecordingServer::On(const std::string& object, DispId id, InvokeKind kind, Handler handler) {
  // A later script for the same object, id and kind replaces the earlier one.
  handlers_[{object, id, static_cast<int>(kind)}] = std::move(handler);
}

void RecordingServer::Return(const std::string& object, DispId id, InvokeKind kind, Variant value) {
  On(object, id, kind, [value](const std::vector<Variant>&) { return value; });
}

void RecordingServer::ReturnObject(const std::string& object, DispId id, InvokeKind kind, const std::string& child) {
  // The child is looked up at each call, not when scripted: while someone holds it, the same
  // object comes back, otherwise a new one.
  On(object, id, kind, [this, child](const std::vector<Variant>&) { return Variant::Dispatch(Object(child)); });
}

void RecordingServer::Fail(const std::string& object, DispId id, InvokeKind kind, std::int32_t code,
                           const std::u16string& description) {
  On(object, id, kind, [code, description](const std::vector<Variant>&) -> Variant {
    if (!description.empty()) throw DispatchException(code, description);
    throw OleException(code);
  });
}

std::vector<RecordedCall> RecordingServer::CallsTo(const std::string& object, DispId id, InvokeKind kind) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& call : calls_)
    if (call.object == object && call.id == id && call.kind == kind) out.push_back(call);
  return out;
}

// Empties the two logs only; scripted answers, served names and live objects stay.
void RecordingServer::ClearRecords() {
  calls_.clear();
  attempts_.clear();
}

Variant RecordingServer::Answer(const std::string& object, DispId id, InvokeKind kind,
                                const std::vector<Variant>& args) {
  // Logged before the handler runs, so calls that are scripted to throw are recorded too.
  calls_.push_back({object, id, kind, args});
  auto handler = handlers_.find({object, id, static_cast<int>(kind)});
  if (handler == handlers_.end()) return Variant();
  return handler->second(args);
}

}  // namespace dispatch
