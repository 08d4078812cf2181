#include "translator/ASSParser.h"

#include "Scene/Scene.h"

namespace orvane::maya {

orvane::Scene *ASSParser::ParseScene(const std::string &filePath, const std::string &) {
    return new orvane::Scene(filePath, true);
}

} // namespace orvane::maya
