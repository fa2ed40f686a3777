// The page's end of the bridge: `OrvelXRBridge.postMessage(text)` sends a JSON text to the
// browser, and every text the browser sends goes to `OrvelXRBridge.onmessage` and to the
// listeners of the other page scripts as {data: text}. Runs in the top frame only.
(function () {
  if (window.top !== window || window.OrvelXRBridge) return;
  const listeners = window.__OrvelBridgeListeners || (window.__OrvelBridgeListeners = []);
  const queued = [];
  let remote = null;
  const bridge = {
    onmessage: null,
    postMessage: function (text) {
      if (typeof text !== 'string') text = JSON.stringify(text);
      if (remote) remote.postMessage(text);
      else if (queued.length < 64) queued.push(text);
    },
    addEventListener: function (type, listener) {
      if (type === 'message' && typeof listener === 'function') listeners.push(listener);
    },
  };
  Object.defineProperty(window, 'OrvelXRBridge', { value: bridge });
  function deliver(text) {
    const event = { data: text };
    if (typeof bridge.onmessage === 'function') {
      try { bridge.onmessage(event); } catch (e) {}
    }
    for (const listener of listeners.slice()) {
      try { listener(event); } catch (e) {}
    }
  }
  let attempts = 0;
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++attempts < 100) setTimeout(connect, 50);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      remote = channel.objects.OrvelXRBridge || null;
      if (!remote) return;
      remote.message.connect(deliver);
      for (const text of queued.splice(0)) remote.postMessage(text);
    });
  }
  connect();
})();
