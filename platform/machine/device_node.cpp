/*
 * Builds and reads one node of the device tree. Each node owns its children and its logical
 * configurations, and gets its handle by registering itself with the model when it is constructed.
 * Tree walks and lookups are answered from the node's own vectors and map. Setters return the node
 * or the configuration, so calls chain.
 */
#include "platform/machine/device_node.h"

#include "platform/machine/device_model.h"
#include "win32/registry.h"

namespace tov::machine {

LogConfig& LogConfig::Res(RESOURCEID type, std::vector<uint8_t> data) {
  descriptors_.push_back(ResourceDescriptor{type, std::move(data), true});
  return *this;
}

LogConfig& LogConfig::UnreadableRes(RESOURCEID type, uint32_t size) {
  // The zero-filled vector only carries the size to be reported; readable false marks its data as
  // failing to read.
  descriptors_.push_back(ResourceDescriptor{type, std::vector<uint8_t>(size), false});
  return *this;
}

DeviceNode::DeviceNode(DeviceModel& model, std::string instance_id, DeviceNode* parent)
    : model_(model), instance_id_(std::move(instance_id)), parent_(parent) {
  // The handle exists before any property or child is set.
  handle_ = model_.Register(this);
}

DeviceNode::~DeviceNode() {
  // Each node below is taken out of its parent before it is destroyed, so no
  // destructor reaches a child: a tree may be deeper than the stack allows.
  std::vector<std::unique_ptr<DeviceNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<DeviceNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    // The moved-from null pointers are dropped so that, when node goes out of scope, its
    // destructor finds no children left to walk.
    node->children_.clear();
  }
}

DeviceNode& DeviceNode::Child(std::string_view instance_id) {
  children_.push_back(std::make_unique<DeviceNode>(model_, std::string(instance_id), this));
  // The index is the child's position when it is added; NextSibling reads it instead of searching
  // the parent.
  children_.back()->index_in_parent_ = children_.size() - 1;
  return *children_.back();
}

DeviceNode& DeviceNode::Prop(ULONG property, std::string_view text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return PropRaw(property, REG_SZ, std::move(bytes));
}

DeviceNode& DeviceNode::PropDword(ULONG property, uint32_t value) {
  std::vector<uint8_t> bytes(4);
  // Little-endian: 0x10001 becomes the bytes 01 00 01 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return PropRaw(property, REG_DWORD, std::move(bytes));
}

DeviceNode& DeviceNode::PropRaw(ULONG property, uint32_t type, std::vector<uint8_t> data) {
  // A property set twice keeps only the later type and bytes.
  properties_[property] = DeviceProperty{type, std::move(data)};
  return *this;
}

DeviceNode& DeviceNode::Status(ULONG status, ULONG problem) {
  status_ = std::make_pair(status, problem);
  return *this;
}

DeviceNode& DeviceNode::NoStatus() {
  status_.reset();
  return *this;
}

LogConfig& DeviceNode::LogConf(uint32_t type, PRIORITY priority) {
  log_confs_.push_back(std::make_unique<LogConfig>(type, priority));
  return *log_confs_.back();
}

const DeviceNode* DeviceNode::FirstChild() const {
  return children_.empty() ? nullptr : children_.front().get();
}

const DeviceNode* DeviceNode::NextSibling() const {
  if (parent_ == nullptr) return nullptr;
  size_t next = index_in_parent_ + 1;
  // The last child gives null, and so does the root, which has no parent.
  return next < parent_->children_.size() ? parent_->children_[next].get() : nullptr;
}

const DeviceProperty* DeviceNode::FindProp(ULONG property) const {
  auto it = properties_.find(property);
  return it == properties_.end() ? nullptr : &it->second;
}

std::vector<const LogConfig*> DeviceNode::LogConfs(uint32_t type) const {
  std::vector<const LogConfig*> found;
  for (const auto& conf : log_confs_) {
    if (conf->Type() == type) found.push_back(conf.get());
  }
  return found;
}

}  // namespace tov::machine
