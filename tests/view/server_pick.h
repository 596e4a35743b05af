#pragma once
// What the servers page and the server panel share in their tests: the three kinds of pick and what each must
// lead to on the real controller and engine.

#include "controller/connection/connection_world.h"
#include "service/vpn_stage.h"

#include <QTest>

inline void addPickRows() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<qint64>("pick");
    QTest::addColumn<QString>("expect"); // "nothing", "switch" or "connect"
    QTest::newRow("the connected server") << true << qint64(101) << "nothing";
    QTest::newRow("another while connected") << true << qint64(102) << "switch";
    QTest::newRow("another while disconnected") << false << qint64(102) << "connect";
}

/// After the pick of `pick`: nothing touched, a seamless switch, or a fresh connect.
inline void verifyPickEffect(ConnectionWorld& world, qint64 pick, const QString& expect) {
    ConnectionController& connection = world.connection();
    QCOMPARE(connection.selectedServer()->id.toInteger(), pick);
    if (expect == QLatin1String("nothing")) {
        world.run(Millis(2000));
        QVERIFY(world.states.isEmpty());
        QVERIFY(!connection.isSwitchingServer());
    } else if (expect == QLatin1String("switch")) {
        QVERIFY(connection.isSwitchingServer());
        QVERIFY(world.runUntil([&] { return !connection.isSwitchingServer(); }));
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        QVERIFY(!world.states.contains(QStringLiteral("disconnected")));
    } else {
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
        QCOMPARE(world.states.value(0), QStringLiteral("prepare"));
    }
}
