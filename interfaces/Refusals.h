#pragma once

#include <QString>

// The refusal of every command that needs a knowledge base while none is open.
inline const QString notConnectedRefusal = QStringLiteral("尚未连接资料库！请点击[文件]-[打开资料库]");
