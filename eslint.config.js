import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/'] },
  js.configs.recommended,
  {
    rules: {
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      'no-shadow': 'error',
      'no-var': 'error',
      'object-shorthand': 'error',
      'prefer-const': 'error',
    },
  },
  { files: ['frontend/**', 'src/**', 'tools/local-cloud/products/**'], languageOptions: { globals: globals.browser } },
  { files: ['tools/**', 'scripts/**'], languageOptions: { globals: globals.node } },
  // Tests and benchmarks hand functions to the page, so they speak both dialects.
  { files: ['tests/**', 'bench/**'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  {
    files: ['frontend/**'],
    ignores: ['frontend/modules/html.js'],
    rules: {
      'no-restricted-properties': [
        'error',
        ...['innerHTML', 'outerHTML', 'insertAdjacentHTML'].map((property) => ({
          property,
          message: 'Build markup with html`…` and show it with paint().',
        })),
      ],
    },
  },
];
