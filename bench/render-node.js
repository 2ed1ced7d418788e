// The same rendering code under node, for comparison: highlight.js and marked, called the way the renderer
// calls them. Prints the median time of one render in milliseconds: node render-node.js RESOURCES FILE markdown|json [N]
const fs = require('fs');
const [resources, path, kind, count] = process.argv.slice(2).map((a, i) => (i === 0 ? require('path').resolve(a) : a));
globalThis.hljs = require(resources + '/highlight.min.js');
globalThis.marked = require(resources + '/marked.min.js');
function highlight(text, lang) {
  if (!hljs.getLanguage(lang)) lang = 'plaintext';
  return hljs.highlight(text, { language: lang, ignoreIllegals: true }).value;
}
marked.use({ renderer: { code(token) {
  const lang = (token.lang || '').split(/\s+/)[0];
  return '<pre><code class="hljs">' + highlight(token.text, lang) + '</code></pre>\n';
} } });
const text = fs.readFileSync(path, 'utf8');
const runs = Math.max(1, Number(count || 5));
const times = [];
for (let run = 0; run <= runs; ++run) {
  const start = process.hrtime.bigint();
  if (kind === 'json') highlight(text, 'json'); else marked.parse(text);
  if (run > 0) times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(1));
