// Scripts, messages, time, views, the Render View, callbacks, commands and
// their arguments.

#include "State.h"

#include "maya/M3dView.h"
#include "maya/MAnimControl.h"
#include "maya/MArgDatabase.h"
#include "maya/MColorManagementUtilities.h"
#include "maya/MDGMessage.h"
#include "maya/MFnPlugin.h"
#include "maya/MGlobal.h"
#include "maya/MMessage.h"
#include "maya/MNodeMessage.h"
#include "maya/MPxCommand.h"
#include "maya/MRenderView.h"
#include "maya/MSceneMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace fakemaya;

namespace {

// The command is logged before the search, so commands without an answer show up in the log too.
// The text must match exactly, spaces included. The result points into the table and lasts as long
// as that entry.
const Answer *Lookup(std::map<std::string, Answer> &table, std::vector<std::string> &log, const MString &command) {
    log.push_back(command.str());
    auto it = table.find(command.str());
    return it == table.end() ? nullptr : &it->second;
}

} // namespace

// Any registered answer means success here, whatever its type, since no result is asked for.
MStatus MGlobal::executeCommand(const MString &command, bool, bool) {
    Check("MGlobal::executeCommand");
    return Lookup(S().mel, S().melLog, command) ? MStatus::kSuccess : MStatus::kFailure;
}
// The stored answer must have the type asked for: an int answer requested as a string fails. On
// failure the command has still been logged and the result is left as it was.
MStatus MGlobal::executeCommand(const MString &command, int &result, bool, bool) {
    Check("MGlobal::executeCommand");
    const Answer *a = Lookup(S().mel, S().melLog, command);
    if (!a || !std::holds_alternative<int>(*a)) return MStatus::kFailure;
    result = std::get<int>(*a);
    return MStatus::kSuccess;
}
MStatus MGlobal::executeCommand(const MString &command, MString &result, bool, bool) {
    Check("MGlobal::executeCommand");
    const Answer *a = Lookup(S().mel, S().melLog, command);
    if (!a || !std::holds_alternative<std::string>(*a)) return MStatus::kFailure;
    result = std::get<std::string>(*a);
    return MStatus::kSuccess;
}
// Python commands have a table and a log of their own, so the same text can be answered
// differently in MEL.
MStatus MGlobal::executePythonCommand(const MString &command, bool, bool) {
    Check("MGlobal::executePythonCommand");
    return Lookup(S().python, S().pythonLog, command) ? MStatus::kSuccess : MStatus::kFailure;
}
MStatus MGlobal::executePythonCommand(const MString &command, MString &result, bool, bool) {
    Check("MGlobal::executePythonCommand");
    const Answer *a = Lookup(S().python, S().pythonLog, command);
    if (!a || !std::holds_alternative<std::string>(*a)) return MStatus::kFailure;
    result = std::get<std::string>(*a);
    return MStatus::kSuccess;
}
// Only an answer stored as a list of strings fits; a single string is not wrapped into a list.
MStatus MGlobal::executePythonCommand(const MString &command, MStringArray &result, bool, bool) {
    Check("MGlobal::executePythonCommand");
    const Answer *a = Lookup(S().python, S().pythonLog, command);
    if (!a || !std::holds_alternative<std::vector<std::string>>(*a)) return MStatus::kFailure;
    result = MStringArray(std::get<std::vector<std::string>>(*a));
    return MStatus::kSuccess;
}
// The task is only queued here, not run. Its data is kept as a bare pointer, so the caller must
// keep it alive until then. Both ends of the priority range are accepted.
MStatus MGlobal::executeTaskOnIdle(MGlobalTaskFunction function, void *data, MIdleTaskPriority priority) {
    if (!function || priority < kLowIdlePriority || priority > kHighIdlePriority) return MStatus::kInvalidParameter;
    // The queue has its own mutex because tasks may be added from other threads; whatever else
    // touches the queue has to take it too.
    std::lock_guard lock{S().idleMutex};
    S().idle.push_back({function, data, priority});
    return MStatus::kSuccess;
}
// Messages are collected in one list per severity, so a test can check them separately.
void MGlobal::displayInfo(const MString &text) {
    Check("MGlobal::displayInfo");
    S().infos.push_back(text.str());
}
void MGlobal::displayWarning(const MString &text) {
    Check("MGlobal::displayWarning");
    S().warnings.push_back(text.str());
}
void MGlobal::displayError(const MString &text) {
    Check("MGlobal::displayError");
    S().errors.push_back(text.str());
}
MGlobal::MMayaState MGlobal::mayaState(MStatus *status) {
    Check("MGlobal::mayaState");
    if (status) *status = MStatus::kSuccess;
    return S().batch ? kBatch : kInteractive;
}
MStatus MGlobal::getActiveSelectionList(MSelectionList &list, bool) {
    Check("MGlobal::getActiveSelectionList");
    list.clear();
    for (const MObject &n : S().selection) list.add(n);
    return MStatus::kSuccess;
}
// Unlike getActiveSelectionList, this does not clear the list itself, and the status is whatever
// add reports for the name.
MStatus MGlobal::getSelectionListByName(const MString &name, MSelectionList &list) {
    Check("MGlobal::getSelectionListByName");
    return list.add(name);
}
// Goes through setCurrentTime, so the change is recorded in timeChanges like any other.
MStatus MGlobal::viewFrame(const MTime &time) { return MAnimControl::setCurrentTime(time); }

MTime MAnimControl::currentTime() {
    Check("MAnimControl::currentTime");
    // S().frame is held in the current UI unit, so reading wraps it in that unit and
    // setCurrentTime converts to it. One second becomes 24 when the unit is 24 frames per second.
    return MTime(S().frame, MTime::uiUnit());
}
MStatus MAnimControl::setCurrentTime(const MTime &time) {
    Check("MAnimControl::setCurrentTime");
    S().frame = time.as(MTime::uiUnit());
    // Every call is recorded, even one that sets the frame it already had.
    S().timeChanges.push_back(S().frame);
    return MStatus::kSuccess;
}

bool MRenderView::doesRenderEditorExist() {
    Check("MRenderView::doesRenderEditorExist");
    return S().renderEditor;
}
MStatus MRenderView::startRender(unsigned width, unsigned height, bool, bool) {
    Check("MRenderView::startRender");
    auto &v = S().renderView;
    v.width = width;
    v.height = height;
    // Four floats per pixel, reset to zero. Widening the first factor makes the product size_t: in
    // 32 bits, 65536 by 65536 would wrap to 0.
    v.pixels.assign(size_t{width} * height * 4, 0.0f);
    ++v.starts;
    return MStatus::kSuccess;
}
MStatus MRenderView::updatePixels(unsigned left, unsigned right, unsigned bottom, unsigned top, RV_PIXEL *pixels,
                                  bool, int, RV_AOV *) {
    Check("MRenderView::updatePixels");
    auto &v = S().renderView;
    // Counted before the checks, so a rejected update counts as well.
    ++v.updates;
    // right and top are inclusive, hence the comparison with >=: for a width of 640 the last valid
    // right is 639.
    if (right < left || top < bottom || right >= v.width || top >= v.height || !pixels) return MStatus::kFailure;
    const unsigned w = right - left + 1;
    for (unsigned y = bottom; y <= top; ++y)
        for (unsigned x = left; x <= right; ++x) {
            // The source is packed to the tile and the target to the whole image. With left 10,
            // right 19, bottom 2 and a view 640 wide, the pixel at x 12, y 3 comes from tile index
            // 1 * 10 + 2 = 12 and goes to float offset (3 * 640 + 12) * 4 = 7728.
            const RV_PIXEL &p = pixels[size_t{y - bottom} * w + (x - left)];
            float *out = &v.pixels[(size_t{y} * v.width + x) * 4];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    return MStatus::kSuccess;
}
MStatus MRenderView::refresh(unsigned, unsigned, unsigned, unsigned) {
    Check("MRenderView::refresh");
    ++S().renderView.refreshes;
    return MStatus::kSuccess;
}
MStatus MRenderView::endRender() {
    Check("MRenderView::endRender");
    ++S().renderView.ends;
    return MStatus::kSuccess;
}

M3dView M3dView::active3dView(MStatus *status) {
    Check("M3dView::active3dView");
    if (status) *status = MStatus::kSuccess;
    return M3dView();
}
MStatus M3dView::getCamera(MDagPath &camera) const {
    Check("M3dView::getCamera");
    // The caller's path is overwritten even when there is no valid active camera; the status tells
    // which case it is.
    camera = S().activeCamera;
    return camera.isValid() ? MStatus::kSuccess : MStatus::kFailure;
}

bool MColorManagementUtilities::isColorManagementEnabled() {
    Check("MColorManagementUtilities::isColorManagementEnabled");
    return S().colorManagement;
}

// ---- callbacks ----

namespace {
// Ids come from a running counter, so removing a callback does not free its id for the next one.
// The add functions return 0 for a null node, so 0 does not stand for a registration.
MCallbackId Register(Callback cb) {
    const MCallbackId id = S().nextCallback++;
    S().callbacks[id] = cb;
    return id;
}
} // namespace

MStatus MMessage::removeCallback(MCallbackId id) {
    Check("MMessage::removeCallback");
    return S().callbacks.erase(id) ? MStatus::kSuccess : MStatus::kFailure;
}
// Unknown ids are passed over and the call still succeeds, whereas removeCallback fails for one.
// The id array itself is not emptied.
MStatus MMessage::removeCallbacks(MCallbackIdArray &ids) {
    Check("MMessage::removeCallbacks");
    for (unsigned i = 0; i < ids.length(); ++i) S().callbacks.erase(ids[i]);
    return MStatus::kSuccess;
}
MCallbackId MNodeMessage::addNodeDirtyCallback(MObject &node, MNodeFunction function, void *clientData,
                                               MStatus *status) {
    Check("MNodeMessage::addNodeDirtyCallback");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    if (!node.node) return 0;
    // Functions of different signatures share one untyped field, so the kind has to tell which
    // type to cast back to. That is why the two dirty overloads store different kinds.
    return Register({Callback::Dirty, node.node.get(), "", 0, reinterpret_cast<void *>(function), clientData});
}
MCallbackId MNodeMessage::addNodeDirtyCallback(MObject &node, MBasicFunction function, void *clientData,
                                               MStatus *status) {
    Check("MNodeMessage::addNodeDirtyCallback");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    if (!node.node) return 0;
    return Register({Callback::DirtyBasic, node.node.get(), "", 0, reinterpret_cast<void *>(function), clientData});
}
MCallbackId MNodeMessage::addAttributeChangedCallback(MObject &node, MAttr2PlugFunction function, void *clientData,
                                                      MStatus *status) {
    Check("MNodeMessage::addAttributeChangedCallback");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    if (!node.node) return 0;
    // Connect runs these callbacks when a new link has this node at either end.
    return Register(
        {Callback::AttributeChanged, node.node.get(), "", 0, reinterpret_cast<void *>(function), clientData});
}
MCallbackId MDGMessage::addNodeAddedCallback(MNodeFunction function, const MString &nodeType, void *clientData,
                                             MStatus *status) {
    Check("MDGMessage::addNodeAddedCallback");
    if (status) *status = MStatus::kSuccess;
    // There is no node to watch yet, so the node is null and the type name is stored as the
    // filter.
    return Register({Callback::NodeAdded, nullptr, nodeType.str(), 0, reinterpret_cast<void *>(function), clientData});
}
MCallbackId MDGMessage::addNodeRemovedCallback(MNodeFunction function, const MString &nodeType, void *clientData,
                                               MStatus *status) {
    Check("MDGMessage::addNodeRemovedCallback");
    if (status) *status = MStatus::kSuccess;
    return Register(
        {Callback::NodeRemoved, nullptr, nodeType.str(), 0, reinterpret_cast<void *>(function), clientData});
}
MCallbackId MSceneMessage::addCallback(Message message, MBasicFunction function, void *clientData, MStatus *status) {
    Check("MSceneMessage::addCallback");
    if (status) *status = MStatus::kSuccess;
    // The message goes into the record's integer field, which the node callbacks leave at 0.
    return Register({Callback::SceneMessage, nullptr, "", static_cast<int>(message),
                     reinterpret_cast<void *>(function), clientData});
}

// ---- commands ----

MFnPlugin::MFnPlugin(MObject &, const char *, const char *, const char *, MStatus *status) {
    Check("MFnPlugin::MFnPlugin");
    if (status) *status = MStatus::kSuccess;
}
// A null creator or a name already taken is refused, and the command registered earlier stays. A
// null syntax function is accepted.
MStatus MFnPlugin::registerCommand(const MString &name, MCreatorFunction creator, MCreateSyntaxFunction syntax) {
    Check("MFnPlugin::registerCommand");
    if (!creator || S().commands.count(name.str())) return MStatus::kFailure;
    S().commands[name.str()] = {creator, syntax};
    return MStatus::kSuccess;
}
MStatus MFnPlugin::deregisterCommand(const MString &name) {
    Check("MFnPlugin::deregisterCommand");
    return S().commands.erase(name.str()) ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus MFnPlugin::registerNode(const MString &typeName, const MTypeId &typeId, MCreatorFunction creator,
                                MInitializeFunction initialize, MPxNode::Type, const MString *classification) {
    Check("MFnPlugin::registerNode");
    // The name and the id must both be new. Foreign types are in the same list, so a clash with
    // one of them fails as well.
    for (const NodeTypeRecord &t : S().nodeTypes)
        if (t.name == typeName.str() || t.id == typeId.id()) return MStatus::kFailure;
    NodeTypeRecord record;
    record.name = typeName.str();
    record.id = typeId.id();
    record.classification = classification ? classification->str() : std::string();
    record.hasCreator = creator != nullptr;
    // initialize() takes no record to fill, so MPxNode::addAttribute finds it through this
    // pointer. It is set only around the call, because it points at a local; the record is copied
    // into the list after its attributes have been gathered.
    S().initializing = &record;
    // A missing initialize function counts as failure. The record is listed whatever the outcome,
    // with the status kept in initialized.
    record.initialized = initialize ? initialize() : MStatus::kFailure;
    S().initializing = nullptr;
    S().nodeTypes.push_back(record);
    return record.initialized;
}
MStatus MFnPlugin::deregisterNode(const MTypeId &typeId) {
    Check("MFnPlugin::deregisterNode");
    auto &types = S().nodeTypes;
    // Foreign types are skipped: they block the registration of their id but cannot be removed
    // through this call.
    const auto it = std::find_if(types.begin(), types.end(), [&](const NodeTypeRecord &t) { return t.id == typeId.id() && !t.foreign; });
    if (it == types.end()) return MStatus::kFailure;
    types.erase(it);
    return MStatus::kSuccess;
}

MPxNode::~MPxNode() = default;
// Works only while registerNode is running an initialize function; at any other time there is no
// type to add to and it fails. A long name already on the type is refused too.
MStatus MPxNode::addAttribute(const MObject &attribute) {
    Check("MPxNode::addAttribute");
    NodeTypeRecord *type = S().initializing;
    if (!type || !attribute.attribute) return MStatus::kFailure;
    const Attribute &a = *attribute.attribute;
    for (const AttributeRecord &r : type->attributes)
        if (r.longName == a.longName) return MStatus::kFailure;
    AttributeRecord r;
    r.longName = a.longName;
    r.shortName = a.shortName;
    r.kind = static_cast<int>(attribute.apiType());
    r.numericType = static_cast<int>(a.numericType);
    // A plain attribute contributes one default. A compound contributes one per child instead, in
    // step with children: three children give three defaults and three names at the same
    // positions.
    if (a.children.empty()) r.defaults.push_back(a.value);
    for (const auto &c : a.children) {
        r.defaults.push_back(c->value);
        r.children.push_back(c->longName);
    }
    r.minimum = a.minimum;
    r.maximum = a.maximum;
    r.softMinimum = a.softMinimum;
    r.softMaximum = a.softMaximum;
    r.keyable = a.keyable;
    r.storable = a.storable;
    r.readable = a.readable;
    r.writable = a.writable;
    r.channelBox = a.channelBox;
    r.fields = a.fields;
    r.text = a.text;
    type->attributes.push_back(r);
    return MStatus::kSuccess;
}

namespace fakemaya {
// Returns a copy, so later registrations do not show in a list already taken.
std::vector<NodeTypeRecord> RegisteredNodeTypes() { return S().nodeTypes; }
// Adds the type without the clash test of registerNode, so that a test can set up the clash
// itself.
void RegisterForeignNodeType(const std::string &name, unsigned id) {
    NodeTypeRecord record;
    record.name = name;
    record.id = id;
    record.foreign = true;
    S().nodeTypes.push_back(record);
}
} // namespace fakemaya

// All overloads write one slot, so the last call decides both the value and its type.
void MPxCommand::setResult(unsigned int value) { S().result = value; }
void MPxCommand::setResult(int value) { S().result = value; }
void MPxCommand::setResult(double value) { S().result = value; }
void MPxCommand::setResult(const MString &value) { S().result = value.str(); }

// Goes through asDouble and drops the fraction: 2.9 gives 2, and the text "12" gives 12.
int MArgList::asInt(unsigned index, MStatus *status) const { return static_cast<int>(asDouble(index, status)); }
// The status tells only whether the index exists. Text is read by atof, so text that does not
// start with a number gives 0.0 with success.
double MArgList::asDouble(unsigned index, MStatus *status) const {
    if (status) *status = index < items.size() ? MStatus::kSuccess : MStatus::kFailure;
    if (index >= items.size()) return 0.0;
    const Item &item = items[index];
    if (auto i = std::get_if<int>(&item)) return *i;
    if (auto d = std::get_if<double>(&item)) return *d;
    if (auto b = std::get_if<bool>(&item)) return *b ? 1.0 : 0.0;
    return std::atof(std::get<MString>(item).asChar());
}
bool MArgList::asBool(unsigned index, MStatus *status) const { return asDouble(index, status) != 0.0; }
MString MArgList::asString(unsigned index, MStatus *status) const {
    if (status) *status = index < items.size() ? MStatus::kSuccess : MStatus::kFailure;
    if (index >= items.size()) return MString();
    const Item &item = items[index];
    if (auto s = std::get_if<MString>(&item)) return *s;
    if (auto i = std::get_if<int>(&item)) return MString(std::to_string(*i));
    // std::to_string writes six decimals, so 0.5 becomes "0.500000".
    if (auto d = std::get_if<double>(&item)) return MString(std::to_string(*d));
    return MString(std::get<bool>(item) ? "true" : "false");
}

MStatus MSyntax::addFlag(const char *shortName, const char *longName, MArgType argument) {
    flags.push_back({shortName, longName, argument});
    return MStatus::kSuccess;
}

// Reads the arguments from left to right as flags, each followed by at most one value. Where a
// flag is expected, anything that is not text matching a known short or long name stops the parse,
// so loose arguments are refused.
MArgDatabase::MArgDatabase(const MSyntax &s, const MArgList &args, MStatus *status) : syntax(s) {
    Check("MArgDatabase::MArgDatabase");
    MStatus result = MStatus::kSuccess;
    const auto &items = args.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const MString *text = std::get_if<MString>(&items[i]);
        const MSyntax::Flag *flag = nullptr;
        if (text)
            for (const auto &f : syntax.Flags())
                if (f.shortName == text->str() || f.longName == text->str()) flag = &f;
        if (!flag) {
            result = MStatus::kInvalidParameter;
            break;
        }
        std::vector<MArgList::Item> value;
        if (flag->argument != MSyntax::kNoArg) {
            // A flag that needs a value cannot be the last argument.
            if (i + 1 >= items.size()) {
                result = MStatus::kInvalidParameter;
                break;
            }
            // Moving the index here consumes the value, so the loop goes on with the next flag. A
            // value spelled like a flag is still taken as a value.
            const MArgList::Item &v = items[++i];
            const bool number = std::holds_alternative<int>(v) || std::holds_alternative<double>(v) ||
                                std::holds_alternative<bool>(v);
            const bool wantsNumber = flag->argument == MSyntax::kBoolean || flag->argument == MSyntax::kLong ||
                                     flag->argument == MSyntax::kDouble || flag->argument == MSyntax::kUnsigned;
            // Any int, double or bool suits any numeric flag, but text does not: "12" given to a
            // kLong flag is refused, and so is a number given to a text flag.
            if (wantsNumber != number) {
                result = MStatus::kInvalidParameter;
                break;
            }
            value.push_back(v);
        }
        // Filed under the short name whichever spelling was used, so lookups need one key. A
        // repeated flag keeps its last value; a flag without argument stores an empty list, which
        // still marks it as set.
        set[flag->shortName] = value;
    }
    // Parsing is all or nothing: one bad argument also drops the flags read before it.
    if (result != MStatus::kSuccess) set.clear();
    if (status) *status = result;
}

// Accepts either spelling. Null can mean an unknown flag, one that was not given, or one that
// takes no value; isFlagSet tells the last two apart. The pointer refers to an item in this
// database and must not outlive it.
const MArgList::Item *MArgDatabase::Find(const char *flag) const {
    for (const auto &f : syntax.Flags())
        if (f.shortName == flag || f.longName == flag) {
            auto it = set.find(f.shortName);
            if (it == set.end() || it->second.empty()) return nullptr;
            return &it->second.front();
        }
    return nullptr;
}
bool MArgDatabase::isFlagSet(const char *flag, MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    for (const auto &f : syntax.Flags())
        if (f.shortName == flag || f.longName == flag) return set.count(f.shortName) != 0;
    return false;
}
namespace {
// Text gives 0.0. The constructor keeps text out of numeric flags, so that happens only when a
// text flag is asked for a number.
double NumberOf(const MArgList::Item &v) {
    if (auto i = std::get_if<int>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return 0.0;
}
} // namespace
// As in the other overloads, the caller's value is untouched when the flag has no argument, so a
// default set beforehand survives.
MStatus MArgDatabase::getFlagArgument(const char *flag, unsigned, bool &value) const {
    const MArgList::Item *v = Find(flag);
    if (!v) return MStatus::kFailure;
    value = NumberOf(*v) != 0.0;
    return MStatus::kSuccess;
}
MStatus MArgDatabase::getFlagArgument(const char *flag, unsigned, int &value) const {
    const MArgList::Item *v = Find(flag);
    if (!v) return MStatus::kFailure;
    // The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    value = static_cast<int>(NumberOf(*v));
    return MStatus::kSuccess;
}
MStatus MArgDatabase::getFlagArgument(const char *flag, unsigned, unsigned &value) const {
    const MArgList::Item *v = Find(flag);
    if (!v) return MStatus::kFailure;
    // Converting a negative double straight to unsigned is undefined. By way of long long, -1.0
    // becomes -1 and then wraps to 4294967295 where unsigned has 32 bits.
    value = static_cast<unsigned>(static_cast<long long>(NumberOf(*v)));
    return MStatus::kSuccess;
}
MStatus MArgDatabase::getFlagArgument(const char *flag, unsigned, double &value) const {
    const MArgList::Item *v = Find(flag);
    if (!v) return MStatus::kFailure;
    value = NumberOf(*v);
    return MStatus::kSuccess;
}
MStatus MArgDatabase::getFlagArgument(const char *flag, unsigned, MString &value) const {
    const MArgList::Item *v = Find(flag);
    // A number is not turned into text here; it fails, unlike in MArgList::asString.
    if (!v || !std::holds_alternative<MString>(*v)) return MStatus::kFailure;
    value = std::get<MString>(*v);
    return MStatus::kSuccess;
}
// Success means the flag carried text, not that a node of that name exists. The list is cleared
// only after the checks, so a failed call leaves it as it was.
MStatus MArgDatabase::getFlagArgument(const char *flag, unsigned, MSelectionList &value) const {
    const MArgList::Item *v = Find(flag);
    if (!v || !std::holds_alternative<MString>(*v)) return MStatus::kFailure;
    value.clear();
    value.add(std::get<MString>(*v)); // no match leaves the list empty
    return MStatus::kSuccess;
}
