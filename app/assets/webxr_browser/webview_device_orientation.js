// 360° gyro mode: while the browser has switched it on, the glasses' pose arrives as
// "orientation" messages and is handed to the page as device-orientation events. Only the top
// frame hears the bridge.
(function () {
  if (window.top !== window || window.__OrvelDeviceOrientation) return;
  window.__OrvelDeviceOrientation = true;
  let active = false;
  const listeners = window.__OrvelBridgeListeners || (window.__OrvelBridgeListeners = []);
  listeners.push(function (event) {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch (e) {
      return;
    }
    if (!message || message.type !== 'orientation') return;
    if (typeof message.active === 'boolean') {
      active = message.active;
      return;
    }
    if (!active) return;
    const alpha = ((message.yaw % 360) + 360) % 360;
    window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', {
      alpha: alpha,
      beta: message.pitch,
      gamma: message.roll,
      absolute: false,
    }));
  });
})();
