(function () {
  if (window.korvaneDocument === undefined) {
    window.korvaneDocument = NUMBER;
  }
  return String(window.korvaneDocument);
})()