// Runs before the page's inline script: builds the 36 text slots and shows the box that
// proves a script from the resources ran.
var fromStringsJs = true;
(function () {
  var html = '';
  for (var i = 1; i <= 36; i++) html += '<span id="s' + i + '"></span>';
  document.getElementById('slist').innerHTML = html;
  document.getElementById('scriptbox').style.display = 'block';
})();
