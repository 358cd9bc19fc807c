// What the help page says.

import { OFFICIAL_DOMAIN, SUPPORT_ADDRESS } from './build-settings.js';

export const STEPS = [
  {
    title: 'Install the Platform',
    text: `Download the official Windows installer from ${OFFICIAL_DOMAIN} and complete the installation. Use Settings → Verify Platform if repair is ever required.`,
  },
  {
    title: 'Connect to Cloud',
    text: 'Open Cloud and sign in with your Velmora website username or email and password.',
  },
  {
    title: 'Open MY On-Line Apps',
    text: 'After sign-in, view products included in your active subscriptions and check their installation status.',
  },
  {
    title: 'Install and Launch',
    text: 'Download an entitled product, allow integrity verification to finish and use Play Now. Protected products remain controlled by the Platform.',
  },
];

export const DEVICES = [
  {
    icon: '▣',
    title: 'Windows Computer',
    text: 'Use the Desktop Platform to sign in, install updates and launch protected desktop products.',
    points: ['Official 64-bit Windows installation', 'Verified product downloads', 'Protected desktop runtime'],
  },
  {
    icon: '▯',
    title: 'Mobile Phone or Tablet',
    text: `The Windows Platform does not run directly on mobile devices. Use your browser to visit ${OFFICIAL_DOMAIN}.`,
    points: [
      'Manage your website account',
      'Review subscriptions and information',
      'Use products published for web/mobile access',
      'Contact Velmora Support',
    ],
  },
];

export const AREAS = [
  { route: 'dashboard', icon: '⌂', title: 'Dashboard', text: 'Platform overview and featured products.' },
  { route: 'products', icon: '▦', title: 'On-Line Apps', text: 'Browse the public Velmora catalog.' },
  { route: 'cloud', icon: '☁', title: 'Cloud', text: 'Secure website account sign-in and session status.' },
  { route: 'support', icon: '✉', title: 'Support', text: 'Validate a support request or contact us directly.' },
  { route: 'settings', icon: '⚙', title: 'Settings', text: 'Verify, repair, update and diagnose the Platform.' },
];

export const QUESTIONS = [
  {
    question: 'Is the Velmora Platform free?',
    answer: 'Yes. The Windows Platform can be downloaded and installed free of charge.',
  },
  {
    question: 'Which computers are supported?',
    answer:
      'The Desktop Platform is designed for supported 64-bit Windows computers. Keep Windows and Microsoft Edge WebView2 updated.',
  },
  {
    question: 'Can I use the Desktop Platform on a mobile phone?',
    answer: `The Windows application itself does not run on a phone. From a mobile browser you can visit ${OFFICIAL_DOMAIN}, manage your website account and use products published for online or mobile use.`,
  },
  {
    question: 'How do I sign in?',
    answer: `Open Cloud and use the same username or email and password as on ${OFFICIAL_DOMAIN}. Enable "Remember this account" only on a trusted personal computer.`,
  },
  {
    question: 'Where are my subscribed products?',
    answer: 'After Cloud Sign In, open MY On-Line Apps. Public products remain visible under On-Line Apps.',
  },
  {
    question: 'Why is Cloud Offline displayed?',
    answer:
      'Cloud Offline means there is no active authenticated Cloud session. Check your internet connection, open Cloud and sign in again.',
  },
  {
    question: 'How are Platform updates installed?',
    answer:
      'Open Settings and use Platform Updates. The Platform checks the official release authority before downloading and installing an update.',
  },
  {
    question: 'What should I do if a product does not launch?',
    answer:
      'Confirm that you are signed in to Cloud, restart the Platform and use Settings → Verify Platform. If the issue continues, open Support.',
  },
  {
    question: 'What information should never be sent to Support?',
    answer:
      'Never send your password, payment-card information, your private Delivery Identity or secret product keys.',
  },
  {
    question: 'Are dalvory outcomes or profits guaranteed?',
    answer:
      'No. Velmora products are analytical and informational tools. No outcome, prediction accuracy or profit is guaranteed. Gambling involves financial risk.',
  },
  {
    question: 'Where can I request assistance?',
    answer: `Open Support inside the Platform or email ${SUPPORT_ADDRESS}. Include the product name, Platform version and a clear description of the issue.`,
  },
];
